#include "find/catalogue_line.h"

#include "catalogue/catalogue_layout.h"
#include "text/ascii.h"

namespace layout = catalogue_layout;

namespace {

// The columns of a layout, moved right by shift (a five-digit disk number).
std::string_view Columns(std::string_view line, layout::Columns columns, std::size_t shift)
{
    std::size_t first = static_cast<std::size_t>(columns.first - 1) + shift;
    if (first >= line.size())
        return {};
    std::size_t count = columns.last == 0 ? line.size() : static_cast<std::size_t>(columns.last - columns.first + 1);
    return line.substr(first, count);
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool IsDateShape(std::string_view text)
{
    return text.size() == 8 && IsAsciiDigit(text[0]) && IsAsciiDigit(text[1]) && text[2] == '.' &&
        IsAsciiDigit(text[3]) && IsAsciiDigit(text[4]) && text[5] == '.' && IsAsciiDigit(text[6]) &&
        IsAsciiDigit(text[7]);
}

// How many digits the disk number has (4 or 5), or 0 when the line does
// not begin like an entry.
std::size_t DiskDigitsOf(std::string_view line)
{
    std::size_t digits = 0;
    while (digits < line.size() && digits < 6 && IsAsciiDigit(line[digits]))
        ++digits;
    if ((digits != 4 && digits != 5) || line.size() < digits + 1 + layout::NameWidth + 1)
        return 0;
    if (line[digits] != ' ' || line[digits + 1 + layout::NameWidth] != ' ')
        return 0;
    // A five-digit number is written only from 10000 on.
    if (digits == 5 && line[0] == '0')
        return 0;
    return digits;
}

// A JAS entry whose free text moved left: the marker is found, the date
// read back from before it, and the FROM and TO columns from the front.
void SplitShiftedJas(std::string_view head, EntryFields& fields)
{
    head = TrimTrailingBlanks(head);
    // The head ends in "dd.mm.yy", day and month possibly short or empty.
    std::size_t second_dot = head.size() >= 3 ? head.size() - 3 : std::string_view::npos;
    if (second_dot != std::string_view::npos && head[second_dot] == '.') {
        std::size_t first_dot = head.rfind('.', second_dot - 1);
        if (first_dot != std::string_view::npos && second_dot - first_dot <= 3) {
            std::size_t day_start = first_dot >= 2 ? first_dot - 2 : 0;
            while (day_start < first_dot && head[day_start] == ' ')
                ++day_start;
            fields.date = head.substr(day_start);
            head = head.substr(0, day_start);
        }
    }
    // What is left is "FROM     TO       FROM": its first two words.
    head = TrimBlanks(head);
    std::size_t blank = head.find(' ');
    fields.from = head.substr(0, blank);
    if (blank != std::string_view::npos) {
        std::string_view rest = TrimBlanks(head.substr(blank));
        std::string_view second = rest.substr(0, rest.find(' '));
        // With the TO column empty, the second word is FROM's repetition.
        bool repeated = second == fields.from.substr(0, 7) && rest.find(' ') == std::string_view::npos;
        if (!repeated)
            fields.to = second;
    }
}

} // namespace

std::string_view EntryKindName(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Mail: return "mail";
    case EntryKind::Jas: return "jas";
    case EntryKind::Cluster: return "cluster";
    }
    return "";
}

LineKind ClassifyCatalogueLine(std::string_view line)
{
    if (DiskDigitsOf(line) != 0)
        return LineKind::Entry;
    if (line.size() == layout::ClosingLineLength && line.starts_with(layout::ClosingLineStart) &&
        line.ends_with(layout::ClosingLineEnd) && IsRealDate(ClosingLineDate(line)))
        return LineKind::Closing;
    return LineKind::Other;
}

unsigned EntryDisk(std::string_view line)
{
    unsigned disk = 0;
    for (std::size_t i = 0; i < line.size() && IsAsciiDigit(line[i]); ++i)
        disk = disk * 10 + static_cast<unsigned>(line[i] - '0');
    return disk;
}

EntryFields ParseEntry(std::string_view line)
{
    EntryFields fields;
    std::size_t digits = DiskDigitsOf(line);
    std::size_t shift = digits > 4 ? digits - 4 : 0;
    fields.disk = EntryDisk(line);
    fields.name = TrimTrailingBlanks(Columns(line, layout::NameColumns, shift));
    std::string_view body = Columns(line, {layout::MailToColumns.first, 0}, shift);

    if (body.starts_with(layout::ClusterColumnText)) {
        fields.kind = EntryKind::Cluster;
        fields.subject = TrimBlanks(Columns(line, layout::SubjectColumns, shift));
        return fields;
    }
    bool marker_in_place = Columns(line, layout::JasMarkerColumns, shift) == layout::JasMarker;
    bool mail_in_place = IsDateShape(Columns(line, layout::MailDateColumns, shift));
    // The marker is looked for elsewhere only on a line that stands in
    // neither layout's columns: most lines do.
    std::size_t marker = marker_in_place || mail_in_place ? std::string_view::npos : body.find(layout::JasMarker);
    if (marker_in_place || marker != std::string_view::npos) {
        fields.kind = EntryKind::Jas;
        if (marker_in_place) {
            fields.from = TrimBlanks(Columns(line, layout::JasFromColumns, shift));
            fields.to = TrimBlanks(Columns(line, layout::JasToColumns, shift));
            fields.date = Columns(line, layout::JasDateColumns, shift);
            fields.subject = TrimBlanks(Columns(line, layout::SubjectColumns, shift));
        } else {
            SplitShiftedJas(body.substr(0, marker), fields);
            fields.subject = TrimBlanks(body.substr(marker + layout::JasMarker.size()));
        }
        return fields;
    }
    // A mailbox header: the to- and at-fields are padded, so they always
    // stand in their columns; the pieces of the first line after them only
    // when it was long enough.
    fields.kind = EntryKind::Mail;
    fields.to = TrimBlanks(Columns(line, layout::MailToColumns, shift));
    fields.route = TrimBlanks(Columns(line, layout::MailRouteColumns, shift));
    if (mail_in_place) {
        fields.from = TrimBlanks(Columns(line, layout::MailFromColumns, shift));
        fields.date = Columns(line, layout::MailDateColumns, shift);
        fields.info = TrimBlanks(Columns(line, layout::MailInfoColumns, shift));
        fields.subject = TrimBlanks(Columns(line, layout::SubjectColumns, shift));
    } else {
        fields.subject = TrimBlanks(Columns(line, {layout::MailFromColumns.first, 0}, shift));
    }
    return fields;
}

CalendarDate ClosingLineDate(std::string_view line)
{
    // "----- Do 05.08.93 -----": the weekday, a blank, the date.
    std::string_view stamp = line.substr(layout::ClosingLineStart.size(), layout::DateStampLength);
    if (stamp.size() != layout::DateStampLength || stamp[2] != ' ')
        return {};
    bool weekday_known = false;
    for (std::size_t i = 0; i + 1 < WeekdayNames.size(); i += 2)
        weekday_known = weekday_known || WeekdayNames.substr(i, 2) == stamp.substr(0, 2);
    return weekday_known ? ParseShortDate(stamp.substr(3)) : CalendarDate {};
}
