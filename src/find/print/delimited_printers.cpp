// TSV and CSV: a header row with the field names, then one row per entry
// or disk, the fields in the order of exported_fields.h. Each row is
// written straight into the output, its fields unfolded when this is
// compiled.
#include <utility>

#include "find/print/exported_fields.h"

namespace mirvel {

namespace {

struct Delimited {
    char separator = ',';
    std::string_view row_end;
    // CSV quotes a text that needs it. No tab or line end reaches a TSV
    // field: every control byte is a glyph by the time it is UTF-8, and a
    // catalogue's name has none.
    bool quoted = false;
};

constexpr Delimited Tsv = {'\t', "\n", false};
constexpr Delimited Csv = {',', "\r\n", true};

template <const Delimited& Format, typename Field>
void Header(Output& output, const Field& fields, bool grouped)
{
    if (output.catalogue_width != 0)
        output.buffer.append(CatalogueFieldName).push_back(Format.separator);
    if (grouped)
        output.buffer.append(GroupFieldName).push_back(Format.separator);
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0)
            output.buffer.push_back(Format.separator);
        output.buffer.append(fields[i].name);
    }
    output.buffer.append(Format.row_end);
}

// The most a field takes with the separator before it; the field is known
// when this is compiled, so that its text is looked up directly.
template <const Delimited& Format, const auto& Fields, std::size_t Index, typename Row>
constexpr std::size_t FieldRoom(const Row& row)
{
    constexpr auto field = Fields[Index];
    if constexpr (Format.quoted)
        return 1 + EscapedValueRoom<CsvEscapes>(field, row);
    return 1 + ValueRoom(field, row);
}

// A text already in UTF-8 (a catalogue's name) and the separator after it.
template <const Delimited& Format>
char* WriteLeadingText(char* at, std::string_view text)
{
    if constexpr (Format.quoted) {
        at = WriteEscapedUtf8<CsvEscapes>(at, text);
    } else {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    *at++ = Format.separator;
    return at;
}

template <const Delimited& Format, const auto& Fields, std::size_t Index, typename Row>
char* WriteField(char* at, const Row& row)
{
    constexpr auto field = Fields[Index];
    if constexpr (Index > 0)
        *at++ = Format.separator;
    if constexpr (Format.quoted)
        return WriteEscapedValue<CsvEscapes>(at, field, row);
    return WriteValue(at, field, row);
}

template <const Delimited& Format, const auto& Fields, typename Row, std::size_t... Index>
void Record(Output& output, const Row& row, std::size_t group, std::index_sequence<Index...>)
{
    const std::size_t catalogue_room =
        output.catalogue_width == 0 ? 0 : CsvEscapes::Growth * row.catalogue.size() + CsvEscapes::Quotes + 1;
    const std::size_t room = catalogue_room + LongestNumber + 1 + Format.row_end.size() + EscapeReadSlack +
        (FieldRoom<Format, Fields, Index>(row) + ...);
    char* at = BeginRow(output, room);
    // The leading fields: the catalogue's name where several are asked, the
    // group among duplicates.
    if (output.catalogue_width != 0)
        at = WriteLeadingText<Format>(at, row.catalogue);
    if (group != 0) {
        at = WriteNumber(at, group);
        *at++ = Format.separator;
    }
    ((at = WriteField<Format, Fields, Index>(at, row)), ...);
    std::memcpy(at, Format.row_end.data(), Format.row_end.size());
    EndRow(output, at + Format.row_end.size());
}

constexpr auto EachEntryField = std::make_index_sequence<std::size(EntryExports)>();
constexpr auto EachDiskField = std::make_index_sequence<std::size(DiskExports)>();

template <const Delimited& Format>
Printer DelimitedPrinter()
{
    return {
        .entry_header = [](Output& output, bool grouped) { Header<Format>(output, EntryExports, grouped); },
        .entry =
            [](Output& output, PrinterContext&, const ShownEntry& entry) {
                Record<Format, EntryExports>(output, entry, entry.group, EachEntryField);
            },
        .group_break = [](Output&) {},
        .disk_header = [](Output& output) { Header<Format>(output, DiskExports, false); },
        .disk = [](Output& output, const DiskRow& row) { Record<Format, DiskExports>(output, row, 0, EachDiskField); },
    };
}

} // namespace

Printer TsvPrinter() { return DelimitedPrinter<Tsv>(); }
Printer CsvPrinter() { return DelimitedPrinter<Csv>(); }

} // namespace mirvel
