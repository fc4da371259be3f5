// The table for the terminal: one line per entry or disk under a heading,
// each column as wide as its widest value (a code page 437 byte is one
// glyph), two blanks between columns; the text a query matched marked in
// colour where asked.
#include <fmt/compile.h>
#include <fmt/format.h>

#include "find/cp437_text.h"
#include "find/exported_fields.h"
#include "find/query.h"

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

void Pad(std::string& out, std::size_t used, std::size_t width)
{
    if (width == 0)
        return;
    out.append(used < width ? width - used : 0, ' ');
    out.append(ColumnGap);
}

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

void Entry(Output& output, const ShownEntry& entry)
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
            if (output.coloured != nullptr && column.markable)
                AppendMarked(output, text, column.marked);
            else
                AppendCp437AsUtf8(out, text);
            Pad(out, text.size(), column.width);
            break;
        }
        }
    }
    out.push_back('\n');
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
static_assert(std::size(DiskColumns) == 7, "one column for each exported disk field");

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
