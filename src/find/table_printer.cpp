// The table for the terminal: one line per entry or disk under a heading,
// each column as wide as its widest value (a code page 437 byte is one
// glyph), two blanks between columns; the text a query matched marked in
// colour where asked.
#include <algorithm>
#include <cstring>
#include <fmt/compile.h>
#include <fmt/format.h>
#include <utility>
#include <vector>

#include "find/cp437_text.h"
#include "find/exported_fields.h"
#include "find/query.h"

namespace {

constexpr std::string_view ColumnGap = "  ";
constexpr std::string_view MatchStart = "\x1b[01;31m";
constexpr std::string_view MatchEnd = "\x1b[m";

enum class Cell { Number, Text, Date };

// A Text cell takes its bytes from text. For Number and Date that pointer is null, since those
// cells read the disk number and the day from the fields themselves.
struct EntryColumn {
    std::string_view heading;
    std::size_t width; // 0: the last column, never padded
    Cell cell;
    std::string_view (*text)(const EntryFields& fields);
    // Read only where markable is true; the other columns carry Name merely to fill the place.
    MarkedField marked;
    bool markable;
};

constexpr EntryColumn EntryColumns[] = {
    {"DISK", 5, Cell::Number, nullptr, MarkedField::Name, false},
    {"NAME", 12, Cell::Text, [](const EntryFields& f) { return f.name; }, MarkedField::Name, true},
    {"KIND", 7, Cell::Text, [](const EntryFields& f) { return EntryKindName(f.kind); }, MarkedField::Name, false},
    {"FROM", 8, Cell::Text, [](const EntryFields& f) { return f.from; }, MarkedField::From, true},
    {"TO", 8, Cell::Text, [](const EntryFields& f) { return f.to; }, MarkedField::To, true},
    {"ROUTE", 8, Cell::Text, [](const EntryFields& f) { return f.route; }, MarkedField::Route, true},
    {"DATE", 10, Cell::Date, nullptr, MarkedField::Name, false},
    {"SUBJECT", 0, Cell::Text, [](const EntryFields& f) { return f.subject; }, MarkedField::Subject, true},
};

constexpr std::string_view GroupHeading = "GROUP";
constexpr std::size_t GroupWidth = 5;

// used counts glyphs as seen on screen, not bytes of UTF-8. With a width of 8, 5 used gives three
// blanks and the gap, while 11 used gives the gap alone: a long value pushes the rest of the row
// to the right and is not cut.
void Pad(std::string& out, std::size_t used, std::size_t width)
{
    if (width == 0)
        return;
    out.append(used < width ? width - used : 0, ' ');
    out.append(ColumnGap);
}

// Converts the text piece by piece, because the spans count bytes of the code page 437 text and
// would no longer fit once it is UTF-8. They must come in ascending order without overlap, as at
// only moves forward. For a span with first 3 and count 2, bytes 0 to 2 go out plain, 3 and 4
// between the colour codes, and the rest from 5 on.
void AppendMarked(Output& output, std::string_view text, MarkedField field)
{
    thread_local std::vector<MarkedSpan> spans;
    MarkMatches(*output.coloured, field, text, spans);
    std::size_t at = 0;
    for (const MarkedSpan& span : spans) {
        AppendCp437AsUtf8(output.buffer, text.substr(at, span.first - at));
        output.buffer.append(MatchStart);
        AppendCp437AsUtf8(output.buffer, text.substr(span.first, span.count));
        output.buffer.append(MatchEnd);
        at = span.first + span.count;
    }
    AppendCp437AsUtf8(output.buffer, text.substr(at));
}

void EntryHeader(Output& output, bool grouped)
{
    std::string& out = output.buffer;
    if (grouped) {
        out.append(GroupHeading);
        Pad(out, GroupHeading.size(), GroupWidth);
    }
    for (const EntryColumn& column : EntryColumns) {
        out.append(column.heading);
        Pad(out, column.heading.size(), column.width);
    }
    out.push_back('\n');
}

// A row written straight into the buffer: no step of it allocates.
struct RowWriter {
    // Where the next byte goes. No method checks for the end of the room, so the caller must have
    // sized it with RowRoom first.
    char* at;

    void Put(std::string_view text)
    {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    void Blanks(std::size_t count)
    {
        std::memset(at, ' ', count);
        at += count;
    }
    void Pad(std::size_t used, std::size_t width)
    {
        Blanks(used < width ? width - used : 0);
        Put(ColumnGap);
    }
    // A number right-aligned in width, then the gap.
    void Number(std::uint64_t number, std::size_t width)
    {
        // Room for the largest 64-bit number, which has 20 digits.
        char digits[20];
        std::size_t count = 0;
        do {
            // Filled from the back, as the lowest digit comes first: 407 puts 7 in digits[19], 0
            // in digits[18] and 4 in digits[17], and the text starts at 20 - 3. Testing after the
            // step lets 0 come out as one digit.
            digits[sizeof digits - ++count] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        Blanks(count < width ? width - count : 0);
        Put(std::string_view(digits + sizeof digits - count, count));
        Put(ColumnGap);
    }
    void TwoDigits(int value)
    {
        *at++ = static_cast<char>('0' + value / 10 % 10);
        *at++ = static_cast<char>('0' + value % 10);
    }
    // "YYYY-MM-DD" or blanks, then the gap.
    void Date(const CalendarDate& date, std::size_t width)
    {
        if (!IsRealDate(date)) {
            Pad(0, width);
            return;
        }
        // TwoDigits writes the last two digits of its value: 1994 gives 19 from 1994 / 100, then
        // 94 from 1994 itself.
        TwoDigits(date.year / 100);
        TwoDigits(date.year);
        *at++ = '-';
        TwoDigits(date.month);
        *at++ = '-';
        TwoDigits(date.day);
        Pad(10, width);
    }
};

// The most a row of entry can take: its texts as UTF-8, the columns'
// widths and gaps, a group number.
template <std::size_t... Index>
std::size_t RowRoom(const EntryFields& fields, std::index_sequence<Index...>)
{
    auto room = [&](const EntryColumn& column) {
        return column.width + ColumnGap.size() + (column.text ? LongestGlyph * column.text(fields).size() : 0);
    };
    // The 64 spare bytes take the group number with its gap (22 bytes at most), the newline and a
    // disk number longer than its column. Each column adds its width and its whole text, so
    // neither padding nor a long value can exceed the sum.
    return 64 + (room(EntryColumns[Index]) + ...);
}

// One column of a row; the column is known when this is compiled.
template <std::size_t Index>
void WriteCell(RowWriter& row, const EntryFields& fields)
{
    constexpr EntryColumn column = EntryColumns[Index];
    if constexpr (column.cell == Cell::Number) {
        row.Number(fields.disk, column.width);
    } else if constexpr (column.cell == Cell::Date) {
        row.Date(fields.day, column.width);
    } else {
        // The padding is counted from this text, not from the bytes written: a glyph that takes
        // three bytes in UTF-8 still fills one place on screen.
        std::string_view text = column.text(fields);
        row.at = WriteCp437AsUtf8(row.at, text);
        if constexpr (column.width != 0)
            row.Pad(text.size(), column.width);
    }
}

// The comma fold runs from left to right, which keeps the cells in column order.
template <std::size_t... Index>
void WriteCells(RowWriter& row, const EntryFields& fields, std::index_sequence<Index...>)
{
    (WriteCell<Index>(row, fields), ...);
}

constexpr auto EachEntryColumn = std::make_index_sequence<std::size(EntryColumns)>();

// Must lay a row out as Entry does: the 5 and the two blanks in the formats repeat GroupWidth, the
// width of DISK and ColumnGap, and must change with them.
void ColouredEntry(Output& output, const ShownEntry& entry)
{
    std::string& out = output.buffer;
    if (entry.group != 0)
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:>5}  "), entry.group);
    for (const EntryColumn& column : EntryColumns) {
        switch (column.cell) {
        case Cell::Number: fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:>5}  "), entry.fields.disk); break;
        case Cell::Date: {
            std::size_t before = out.size();
            AppendIsoDate(out, entry.fields.day);
            Pad(out, out.size() - before, column.width);
            break;
        }
        case Cell::Text: {
            std::string_view text = column.text(entry.fields);
            if (column.markable)
                AppendMarked(output, text, column.marked);
            else
                AppendCp437AsUtf8(out, text);
            // text.size() leaves out the colour codes and the extra bytes of UTF-8, which take no
            // room on screen.
            Pad(out, text.size(), column.width);
            break;
        }
        }
    }
    out.push_back('\n');
}

void Entry(Output& output, const ShownEntry& entry)
{
    if (output.coloured != nullptr) {
        ColouredEntry(output, entry);
        return;
    }
    // Written in a scratch row of its own, then appended whole: the
    // buffer is never grown by more than the row.
    thread_local std::vector<char> scratch;
    std::size_t room = RowRoom(entry.fields, EachEntryColumn);
    // Grows but never shrinks, so later rows that fit reuse it. The writer takes its pointer only
    // afterwards, as growing may move the storage.
    if (scratch.size() < room)
        scratch.resize(std::max(room, std::size_t {4096}));
    RowWriter row {scratch.data()};
    if (entry.group != 0)
        row.Number(entry.group, GroupWidth);
    WriteCells(row, entry.fields, EachEntryColumn);
    *row.at++ = '\n';
    output.buffer.append(scratch.data(), static_cast<std::size_t>(row.at - scratch.data()));
}

void GroupBreak(Output& output) { output.buffer.push_back('\n'); }

struct DiskColumn {
    std::string_view heading;
    std::size_t width;
    bool left_aligned;
};

// Disk looks a column up by the index of the exported field, so the order here must be that of
// DiskExports.
constexpr DiskColumn DiskColumns[] = {
    {"DISK", 5, false},
    {"RUNS", 4, false},
    {"ENTRIES", 7, false},
    {"LAST RUN", 10, true},
    {"MAIL", 5, false},
    {"JAS", 5, false},
    {"CLUSTER", 7, false},
};
static_assert(std::size(DiskColumns) == 7, "one column for each exported disk field");

// A count of 12 under RUNS, four wide, gets two blanks before it; a value under LAST RUN gets its
// blanks after it.
void AppendAligned(std::string& out, std::string_view text, const DiskColumn& column, bool last)
{
    std::size_t fill = text.size() < column.width ? column.width - text.size() : 0;
    if (!column.left_aligned)
        out.append(fill, ' ');
    out.append(text);
    if (column.left_aligned)
        out.append(fill, ' ');
    if (!last)
        out.append(ColumnGap);
}

void DiskHeader(Output& output)
{
    for (std::size_t i = 0; i < std::size(DiskColumns); ++i)
        AppendAligned(output.buffer, DiskColumns[i].heading, DiskColumns[i], i + 1 == std::size(DiskColumns));
    output.buffer.push_back('\n');
}

void Disk(Output& output, const DiskRow& row)
{
    // The values in the order of the exported disk fields.
    std::span<const DiskExport> fields = DiskExports();
    std::string value;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        value.clear();
        fields[i].append(value, row);
        AppendAligned(output.buffer, value, DiskColumns[i], i + 1 == fields.size());
    }
    output.buffer.push_back('\n');
}

} // namespace

Printer TablePrinter()
{
    return {
        .entry_header = EntryHeader,
        .entry = Entry,
        .group_break = GroupBreak,
        .disk_header = DiskHeader,
        .disk = Disk,
    };
}
