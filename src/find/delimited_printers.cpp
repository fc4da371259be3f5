// TSV and CSV: a header row with the field names, then one row per entry
// or disk, the fields in the order of exported_fields.h.
#include <fmt/compile.h>
#include <fmt/format.h>

#include "find/exported_fields.h"

namespace {

// A CSV field is quoted when it holds a comma, a quote or a line end, and
// its quotes are doubled (RFC 4180).
void AppendCsvField(std::string& out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// No tab or line end reaches a TSV field: every control byte is a glyph by
// the time it is UTF-8.
void AppendTsvField(std::string& out, std::string_view field) { out.append(field); }

struct Delimited {
    char separator;
    std::string_view row_end;
    void (*append_field)(std::string& out, std::string_view field);
};

constexpr Delimited Tsv = {'\t', "\n", AppendTsvField};
constexpr Delimited Csv = {',', "\r\n", AppendCsvField};

template <typename Field>
void Header(Output& output, const Delimited& format, std::span<const Field> fields, bool grouped)
{
    if (output.catalogue_width != 0)
        output.buffer.append(CatalogueFieldName).push_back(format.separator);
    if (grouped)
        output.buffer.append(GroupFieldName).push_back(format.separator);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            output.buffer.push_back(format.separator);
        output.buffer.append(fields[i].name);
    }
    output.buffer.append(format.row_end);
}

template <typename Field, typename Row>
void Record(Output& output, const Delimited& format, std::span<const Field> fields, const Row& row, std::size_t group)
{
    thread_local std::string value;
    if (output.catalogue_width != 0) {
        format.append_field(output.buffer, row.catalogue);
        output.buffer.push_back(format.separator);
    }
    if (group != 0)
        fmt::format_to(std::back_inserter(output.buffer), FMT_COMPILE("{}{}"), group, format.separator);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            output.buffer.push_back(format.separator);
        value.clear();
        fields[i].append(value, row);
        format.append_field(output.buffer, value);
    }
    output.buffer.append(format.row_end);
}

template <const Delimited& Format>
Printer DelimitedPrinter()
{
    return {
        .entry_header = [](Output& output, bool grouped) { Header(output, Format, EntryExports(), grouped); },
        .entry = [](Output& output,
                     const ShownEntry& entry) { Record(output, Format, EntryExports(), entry, entry.group); },
        .group_break = [](Output&) {},
        .disk_header = [](Output& output) { Header(output, Format, DiskExports(), false); },
        .disk = [](Output& output, const DiskRow& row) { Record(output, Format, DiskExports(), row, 0); },
    };
}

} // namespace

Printer TsvPrinter() { return DelimitedPrinter<Tsv>(); }
Printer CsvPrinter() { return DelimitedPrinter<Csv>(); }
