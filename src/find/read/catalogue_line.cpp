#include "find/read/catalogue_line.h"

#include <bit>
#include <cstring>

#include "catalogue/catalogue_layout.h"
#include "text/ascii.h"

namespace mirvel {

namespace layout = catalogue_layout;

static_assert(EntryDiskEnd == layout::DiskDigits && EntryNameEnd == layout::DiskDigits + 1 + layout::NameWidth,
    "BeginsLikeEntry looks where the layout puts the disk number and the name");

namespace {

// An entry's line with the columns of the layout table: a five-digit disk
// number moves every column one place right.
struct EntryLine {
    std::string_view line;
    std::size_t shift = 0;

    std::size_t Index(int column) const { return static_cast<std::size_t>(column - 1) + shift; }

    // The bytes of columns, as far as the line reaches.
    std::string_view Slice(layout::Columns columns) const
    {
        std::size_t first = Index(columns.first);
        if (first >= line.size())
            return {};
        std::size_t count =
            columns.last == 0 ? line.size() : static_cast<std::size_t>(columns.last - columns.first + 1);
        return line.substr(first, count);
    }

    // True when column holds a blank, or lies beyond the line's end.
    bool BlankOrBeyond(int column) const { return Index(column) >= line.size() || line[Index(column)] == ' '; }
};

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // Most fields are padded to their column's width: the blanks after them
    // are counted eight at a time, the last byte being the word's highest.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t Blanks = 0x2020202020202020;
        while (text.size() >= 8) {
            std::uint64_t last;
            std::memcpy(&last, text.data() + text.size() - 8, sizeof last);
            if (last != Blanks) {
                text.remove_suffix(static_cast<std::size_t>(__builtin_clzll(last ^ Blanks)) / 8);
                return text;
            }
            text.remove_suffix(8);
        }
    }
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool AllBlanks(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// How many digits the disk number has (4 or 5), or 0 when the line does
// not begin like an entry.
std::size_t DiskDigitsOf(std::string_view line)
{
    // Nearly every entry has a four-digit disk number: settled at once.
    if (BeginsLikeEntry(line))
        return EntryDiskEnd;
    std::size_t digits = 0;
    while (digits < line.size() && digits < 6 && IsAsciiDigit(line[digits]))
        ++digits;
    if ((digits != 4 && digits != 5) || line.size() < digits + 1 + layout::NameWidth + 1)
        return 0;
    if (line[digits] != ' ' || line[digits + 1 + layout::NameWidth] != ' ')
        return 0;
    // A five-digit number is written only from 10000 on, and a disk number
    // has 16 bits: no run ever wrote a disk above 65535.
    if (digits == 5 && (line[0] == '0' || line.substr(0, digits) > "65535"))
        return 0;
    return digits;
}

// "Cluster" at 37-43 with blanks before it from column 19 and after it as
// far as the line reaches up to column 59: trailing blanks stripped by a
// hand edit leave it a cluster entry.
bool IsClusterEntry(const EntryLine& entry)
{
    std::string_view before = entry.Slice({layout::EntryBodyColumns.first, layout::ClusterWordColumns.first - 1});
    std::string_view after = entry.Slice({layout::ClusterWordColumns.last + 1, layout::SubjectColumns.first - 1});
    return before.size() ==
        static_cast<std::size_t>(layout::ClusterWordColumns.first - layout::EntryBodyColumns.first) &&
        AllBlanks(before) && entry.Slice(layout::ClusterWordColumns) == layout::ClusterWord && AllBlanks(after);
}

// The column of "<JAS>" standing as a marker: a blank before it and a blank
// or the line's end after it. In its place (54-58) first; else left of
// there, where a short second line moved it. Right of 54 it is text of a
// mail subject. 0 when there is none.
int JasMarkerColumn(const EntryLine& entry)
{
    auto marker_at = [&](int column) {
        std::size_t at = entry.Index(column);
        return at + layout::JasMarkerWord.size() <= entry.line.size() &&
            entry.line.substr(at, layout::JasMarkerWord.size()) == layout::JasMarkerWord && entry.line[at - 1] == ' ' &&
            entry.BlankOrBeyond(column + static_cast<int>(layout::JasMarkerWord.size()));
    };
    const int in_place = layout::JasMarkerWordColumns.first;
    if (marker_at(in_place))
        return in_place;
    std::string_view body = entry.Slice({layout::EntryBodyColumns.first, in_place - 1 + 4});
    for (std::size_t found = body.find(layout::JasMarkerWord); found != std::string_view::npos;
         found = body.find(layout::JasMarkerWord, found + 1)) {
        int column = layout::EntryBodyColumns.first + static_cast<int>(found);
        if (column < in_place && marker_at(column))
            return column;
    }
    return 0;
}

// A JAS entry whose marker moved left: the date is read back from before
// it, and the FROM and TO columns from the front.
void SplitShiftedJas(std::string_view head, EntryFields& fields)
{
    head = TrimBlanks(head);
    // The head ends in "dd.mm.yy", day and month possibly short or empty.
    std::size_t second_dot = head.size() >= 3 ? head.size() - 3 : std::string_view::npos;
    if (second_dot != std::string_view::npos && head[second_dot] == '.') {
        std::size_t first_dot = second_dot > 0 ? head.rfind('.', second_dot - 1) : std::string_view::npos;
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

void SplitJas(const EntryLine& entry, int marker_column, EntryFields& fields)
{
    std::string_view after = entry.Slice({marker_column + static_cast<int>(layout::JasMarkerWord.size()), 0});
    if (marker_column == layout::JasMarkerWordColumns.first) {
        fields.from = TrimBlanks(entry.Slice(layout::JasFromColumns));
        fields.to = TrimBlanks(entry.Slice(layout::JasToColumns));
        fields.date = entry.Slice(layout::JasDateColumns);
        fields.subject = TrimBlanks(entry.Slice(layout::SubjectColumns));
    } else {
        SplitShiftedJas(entry.Slice({layout::EntryBodyColumns.first, marker_column - 1}), fields);
        fields.subject = TrimBlanks(after);
    }
    // The blank after "<JAS>" belongs to the marker, not to the subject.
    if (after.starts_with(' '))
        after.remove_prefix(1);
    fields.subject_area = after;
}

// Where --subject looks in a mail entry: after the date and the blank
// after it where they stand in their place; right after the date where a
// header that ended in its date had its subject written from there on;
// else from the sender's column on, where a header shorter than 36
// characters may have moved its subject.
int MailSubjectStart(const EntryLine& entry)
{
    std::size_t blank = entry.Index(layout::MailBlankAfterDate);
    if (!HasShortDateShape(entry.Slice(layout::MailDateColumns)) || blank >= entry.line.size())
        return layout::MailShortSubjectEarliest;
    return entry.line[blank] == ' ' ? layout::MailSubjectEarliest : layout::MailBlankAfterDate;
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

LineKind ClassifyUncommonLine(std::string_view line)
{
    if (DiskDigitsOf(line) != 0)
        return LineKind::Entry;
    // A closing line ends its run whatever its date says; only its shape
    // and the weekday's name are checked.
    if (line.size() != layout::ClosingLineLength || !line.starts_with(layout::ClosingLineStart) ||
        !line.ends_with(layout::ClosingLineEnd))
        return LineKind::Other;
    std::string_view stamp = line.substr(layout::ClosingLineStart.size(), layout::DateStampLength);
    std::string_view weekday = stamp.substr(0, layout::WeekdayLength);
    bool weekday_known = false;
    for (std::size_t i = 0; i < WeekdayNames.size(); i += layout::WeekdayLength)
        weekday_known = weekday_known || WeekdayNames.substr(i, layout::WeekdayLength) == weekday;
    bool date_shape = stamp[layout::WeekdayLength] == ' ' && HasShortDateShape(stamp.substr(layout::WeekdayLength + 1));
    return weekday_known && date_shape ? LineKind::Closing : LineKind::Other;
}

unsigned DiskNumberOf(std::string_view line)
{
    unsigned disk = 0;
    for (std::size_t i = 0; i < line.size() && IsAsciiDigit(line[i]); ++i)
        disk = disk * 10 + static_cast<unsigned>(line[i] - '0');
    return disk;
}

EntryFields ParseEntry(std::string_view line)
{
    std::size_t digits = DiskDigitsOf(line);
    EntryLine entry {line, digits > static_cast<std::size_t>(layout::DiskDigits) ? digits - layout::DiskDigits : 0};
    const unsigned disk = EntryDisk(line);
    const std::string_view name = TrimBlanks(entry.Slice(layout::NameColumns));

    if (IsClusterEntry(entry)) {
        EntryFields fields;
        fields.disk = disk;
        fields.kind = EntryKind::Cluster;
        fields.name = name;
        fields.subject = TrimBlanks(entry.Slice(layout::SubjectColumns));
        fields.subject_area = entry.Slice(layout::SubjectColumns);
        return fields;
    }
    if (int marker_column = JasMarkerColumn(entry); marker_column != 0) {
        EntryFields fields;
        fields.disk = disk;
        fields.kind = EntryKind::Jas;
        fields.name = name;
        SplitJas(entry, marker_column, fields);
        fields.day = ParseShortDate(fields.date);
        return fields;
    }
    if (entry.BlankOrBeyond(layout::MailBlankAfterTo) && entry.BlankOrBeyond(layout::MailBlankAfterRoute)) {
        // Every field given, in the order of the record: nothing is
        // cleared first on the most common kind of line.
        std::string_view date = entry.Slice(layout::MailDateColumns);
        const int subject_start = MailSubjectStart(entry);
        // The subject right after the date: the header had no info field.
        const bool subject_after_date = subject_start == layout::MailBlankAfterDate;
        return {.disk = disk,
            .kind = EntryKind::Mail,
            .name = name,
            .from = TrimBlanks(entry.Slice(layout::MailFromColumns)),
            .to = TrimBlanks(entry.Slice(layout::MailToColumns)),
            .route = TrimBlanks(entry.Slice(layout::MailRouteColumns)),
            .date = date,
            .day = ParseShortDate(date),
            .info = subject_after_date ? std::string_view() : TrimBlanks(entry.Slice(layout::MailInfoColumns)),
            .subject = TrimBlanks(
                entry.Slice(subject_after_date ? layout::Columns {subject_start, 0} : layout::SubjectColumns)),
            .subject_area = entry.Slice({subject_start, 0})};
    }
    // A line that fits no layout: nothing of it is lost.
    EntryFields fields;
    fields.disk = disk;
    fields.name = name;
    fields.subject = entry.Slice(layout::EntryBodyColumns);
    fields.subject_area = fields.subject;
    return fields;
}

CalendarDate ClosingLineDate(std::string_view line)
{
    return ParseShortDate(
        line.substr(layout::ClosingLineStart.size() + layout::WeekdayLength + 1, layout::ShortDateLength));
}

} // namespace mirvel
