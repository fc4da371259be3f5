// The table for the terminal: one line per entry or disk under a heading,
// each column as wide as its widest value (a code page 437 byte is one
// glyph), two blanks between columns; the text a query matched marked in
// colour where asked.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "find/match/query.h"
#include "find/print/cp437_text.h"
#include "find/print/exported_fields.h"

namespace mirvel {

namespace {

constexpr std::string_view ColumnGap = "  ";
constexpr std::string_view MatchStart = "\x1b[01;31m";
constexpr std::string_view MatchEnd = "\x1b[m";

enum class Cell { Number, Text, Date };

struct EntryColumn {
    std::string_view heading;
    std::size_t width; // 0: the last column, never padded
    Cell cell;
    std::string_view (*text)(const EntryFields& fields);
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
constexpr std::string_view CatalogueHeading = "CATALOGUE";

// A catalogue's name is UTF-8 without a control character: one glyph for
// each character.
std::size_t GlyphCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A cell's padding and the gap after it, written as one block.
constexpr std::size_t PadRoom = 16;
static_assert(ColumnGap == "  ", "the gap is blanks, written with the padding");
static_assert(std::ranges::all_of(EntryColumns, [](const EntryColumn& c) { return c.width + 2 <= PadRoom; }) &&
    GroupWidth + 2 <= PadRoom);

// Beyond its columns' widths, gaps and texts (each byte as the longest
// glyph, with colour marks around it where the query is marked), a row may
// take: a group's number and its gap, the blanks a padding writes at once
// past its cell, the line end, and what the code page 437 writer may write
// past the end of a text.
constexpr std::size_t RowExtraRoom = LongestNumber + ColumnGap.size() + PadRoom + 1 + WriteSlack;
// The headings, with their paddings: far less than this.
constexpr std::size_t HeadingRoom = 1024;

// A row written straight into the output's buffer, in room made for it
// first: no step of it allocates. Each step claims the bytes it may write;
// in the sanitizer build, a claim past the room stops the program, so that
// a room reckoned too small is found by any test that prints such a row.
struct RowWriter {
    char* at;
    char* room_end;

    void Claim(std::size_t bytes) const
    {
#ifdef MIRVEL_CHECK_ROOM
        if (bytes > static_cast<std::size_t>(room_end - at)) {
            std::fputs("mirvel-find: a table row outgrew the room made for it\n", stderr);
            std::abort();
        }
#else
        (void)bytes;
#endif
    }
    void Put(std::string_view text)
    {
        Claim(text.size());
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    void Blanks(std::size_t count)
    {
        Claim(count);
        std::memset(at, ' ', count);
        at += count;
    }
    // Pads a cell of used glyphs to width, then the gap: sixteen blanks
    // written at once, the row's room allowing, and as many kept as needed.
    void Pad(std::size_t used, std::size_t width)
    {
        const std::size_t advance = (used < width ? width - used : 0) + ColumnGap.size();
        Claim(std::max(PadRoom, advance));
        std::memset(at, ' ', PadRoom);
        at += advance;
    }
    // A number right-aligned in width, then the gap: blanks as wide as the
    // column, the digits over their end.
    void Number(std::uint64_t number, std::size_t width)
    {
        const std::size_t count = DigitCount(number);
        Claim(std::max(PadRoom, std::max(count, width) + ColumnGap.size()));
        std::memset(at, ' ', PadRoom);
        at += count < width ? width - count : 0;
        at = WriteDigits(at, number, count);
        Put(ColumnGap);
    }
    void Glyphs(std::string_view cp437)
    {
        Claim(LongestGlyph * cp437.size() + WriteSlack);
        at = WriteCp437AsUtf8(at, cp437);
    }
    void Date(const CalendarDate& date)
    {
        Claim(IsoDateLength);
        at = WriteIsoDate(at, date);
    }
    void EndLine() { Put("\n"); }
    // The catalogue's name, left-aligned in width, then the gap.
    void Catalogue(std::string_view utf8, std::size_t width)
    {
        Put(utf8);
        std::size_t used = GlyphCount(utf8);
        Blanks((used < width ? width - used : 0) + ColumnGap.size());
    }
    // The text with the parts the query matched between colour marks.
    void Marked(std::string_view text, MarkedField field, PrinterContext& context)
    {
        MarkMatches(*context.marked, context.word_marks, field, text, context.spans);
        std::size_t done = 0;
        for (const MarkedSpan& span : context.spans) {
            Glyphs(text.substr(done, span.first - done));
            Put(MatchStart);
            Glyphs(text.substr(span.first, span.count));
            Put(MatchEnd);
            done = span.first + span.count;
        }
        Glyphs(text.substr(done));
    }
};

constexpr std::size_t ColumnCount = std::size(EntryColumns);
using RowTexts = std::array<std::string_view, ColumnCount>;

// Each column's text, looked up once (none for numbers and dates).
template <std::size_t Index>
std::string_view TextOf(const EntryFields& fields)
{
    constexpr EntryColumn column = EntryColumns[Index];
    if constexpr (column.cell == Cell::Text)
        return column.text(fields);
    return {};
}

template <std::size_t... Index>
RowTexts TextsOf(const EntryFields& fields, std::index_sequence<Index...>)
{
    return {TextOf<Index>(fields)...};
}

// The most a row of entry can take: its texts as UTF-8, with a colour mark
// around every byte at worst, the columns' widths and gaps, a group number.
template <std::size_t... Index>
std::size_t RowRoom(const RowTexts& texts, bool coloured, std::index_sequence<Index...>)
{
    const std::size_t per_byte = LongestGlyph + (coloured ? MatchStart.size() + MatchEnd.size() : 0);
    return RowExtraRoom + ((EntryColumns[Index].width + ColumnGap.size() + per_byte * texts[Index].size()) + ...);
}

// One column of a row; the column is known when this is compiled.
template <std::size_t Index>
void WriteCell(RowWriter& row, const EntryFields& fields, const RowTexts& texts, PrinterContext& context)
{
    constexpr EntryColumn column = EntryColumns[Index];
    if constexpr (column.cell == Cell::Number) {
        row.Number(fields.disk, column.width);
    } else if constexpr (column.cell == Cell::Date) {
        char* start = row.at;
        row.Date(fields.day);
        row.Pad(static_cast<std::size_t>(row.at - start), column.width);
    } else {
        std::string_view text = texts[Index];
        if (column.markable && context.marked != nullptr)
            row.Marked(text, column.marked, context);
        else
            row.Glyphs(text);
        if constexpr (column.width != 0)
            row.Pad(text.size(), column.width);
    }
}

template <std::size_t... Index>
void WriteCells(RowWriter& row, const EntryFields& fields, const RowTexts& texts, PrinterContext& context,
    std::index_sequence<Index...>)
{
    (WriteCell<Index>(row, fields, texts, context), ...);
}

constexpr auto EachEntryColumn = std::make_index_sequence<ColumnCount>();

void EntryHeader(Output& output, bool grouped)
{
    const std::size_t room = HeadingRoom + output.catalogue_width;
    char* start = BeginRow(output, room);
    RowWriter row {start, start + room};
    if (output.catalogue_width != 0)
        row.Catalogue(CatalogueHeading, output.catalogue_width);
    if (grouped) {
        row.Put(GroupHeading);
        row.Pad(GroupHeading.size(), GroupWidth);
    }
    for (const EntryColumn& column : EntryColumns) {
        row.Put(column.heading);
        if (column.width != 0)
            row.Pad(column.heading.size(), column.width);
    }
    row.EndLine();
    EndRow(output, row.at);
}

void Entry(Output& output, PrinterContext& context, const ShownEntry& entry)
{
    const RowTexts texts = TextsOf(entry.fields, EachEntryColumn);
    std::size_t catalogue_room =
        output.catalogue_width == 0 ? 0 : entry.catalogue.size() + output.catalogue_width + ColumnGap.size();
    const std::size_t room = catalogue_room + RowRoom(texts, context.marked != nullptr, EachEntryColumn);
    char* start = BeginRow(output, room);
    RowWriter row {start, start + room};
    if (output.catalogue_width != 0)
        row.Catalogue(entry.catalogue, output.catalogue_width);
    if (entry.group != 0)
        row.Number(entry.group, GroupWidth);
    WriteCells(row, entry.fields, texts, context, EachEntryColumn);
    row.EndLine();
    EndRow(output, row.at);
}

void GroupBreak(Output& output) { output.buffer.push_back('\n'); }

struct DiskColumn {
    std::string_view heading;
    std::size_t width;
    bool left_aligned;
};

constexpr DiskColumn DiskColumns[] = {
    {"DISK", 5, false},
    {"RUNS", 4, false},
    {"ENTRIES", 7, false},
    {"LAST RUN", 10, true},
    {"MAIL", 5, false},
    {"JAS", 5, false},
    {"CLUSTER", 7, false},
};
static_assert(std::size(DiskColumns) == std::size(DiskExports), "one column for each exported disk field");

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

// The column that names the catalogue, in front of a disk's row.
void AppendCatalogue(Output& output, std::string_view name)
{
    if (output.catalogue_width == 0)
        return;
    output.buffer.append(name);
    std::size_t used = GlyphCount(name);
    output.buffer.append((used < output.catalogue_width ? output.catalogue_width - used : 0) + ColumnGap.size(), ' ');
}

void DiskHeader(Output& output)
{
    AppendCatalogue(output, CatalogueHeading);
    for (std::size_t i = 0; i < std::size(DiskColumns); ++i)
        AppendAligned(output.buffer, DiskColumns[i].heading, DiskColumns[i], i + 1 == std::size(DiskColumns));
    output.buffer.push_back('\n');
}

template <std::size_t Index>
void AppendDiskCell(std::string& out, const DiskRow& row)
{
    constexpr DiskExport field = DiskExports[Index];
    static_assert(!IsText(field.form), "a disk's fields are numbers and dates");
    char value[std::max(LongestNumber, IsoDateLength)];
    std::string_view text(value, static_cast<std::size_t>(WriteValue(value, field, row) - value));
    AppendAligned(out, text, DiskColumns[Index], Index + 1 == std::size(DiskColumns));
}

// The values in the order of the exported disk fields.
template <std::size_t... Index>
void Disk(Output& output, const DiskRow& row, std::index_sequence<Index...>)
{
    AppendCatalogue(output, row.catalogue);
    (AppendDiskCell<Index>(output.buffer, row), ...);
    output.buffer.push_back('\n');
}

void Disk(Output& output, const DiskRow& row) { Disk(output, row, std::make_index_sequence<std::size(DiskColumns)>()); }

} // namespace

std::size_t CatalogueColumnWidth(std::string_view name) { return std::max(CatalogueHeading.size(), GlyphCount(name)); }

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

} // namespace mirvel
