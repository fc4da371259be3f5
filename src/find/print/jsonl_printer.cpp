// JSON Lines: one object per entry or disk, the fields in the order of
// exported_fields.h, texts as JSON strings and numbers as numbers. Each
// object is written straight into the output, its fields unfolded when
// this is compiled.
#include <array>
#include <utility>

#include "find/print/exported_fields.h"

namespace mirvel {

namespace {

char* Put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// ,"name": before a value (no comma before the first); the names need no
// escapes.
char* PutName(char* at, std::string_view name, bool first)
{
    if (!first)
        *at++ = ',';
    *at++ = '"';
    at = Put(at, name);
    *at++ = '"';
    *at++ = ':';
    return at;
}

// The most a field takes with its key; the field is known when this is
// compiled, so that its text is looked up directly.
template <const auto& Fields, std::size_t Index, typename Row>
constexpr std::size_t FieldRoom(const Row& row)
{
    constexpr auto field = Fields[Index];
    return field.name.size() + 6 + EscapedValueRoom<JsonEscapes>(field, row);
}

// A field's ,"name": and, before a text, the quote that opens it: made
// when this is compiled, written as one piece.
template <const auto& Fields, std::size_t Index>
constexpr auto Key = [] {
    constexpr auto field = Fields[Index];
    constexpr bool text = field.form != ValueForm::Number;
    std::array<char, field.name.size() + 4 + (text ? 1 : 0)> key {};
    std::size_t at = 0;
    key[at++] = ',';
    key[at++] = '"';
    for (char c : field.name)
        key[at++] = c;
    key[at++] = '"';
    key[at++] = ':';
    if (text)
        key[at++] = '"';
    return key;
}();

template <const auto& Fields, std::size_t Index, typename Row>
char* WriteField(char* at, const Row& row, bool first)
{
    constexpr auto field = Fields[Index];
    constexpr auto& key = Key<Fields, Index>;
    // No comma before the first.
    if (Index == 0 && first)
        at = Put(at, std::string_view(key.data() + 1, key.size() - 1));
    else
        at = Put(at, std::string_view(key.data(), key.size()));
    if constexpr (field.form == ValueForm::Number)
        return WriteValue(at, field, row);
    char* end = WriteEscapedValue<JsonEscapes>(at, field, row);
    *end++ = '"';
    return end;
}

template <const auto& Fields, typename Row, std::size_t... Index>
void Object(Output& output, const Row& row, std::size_t group, std::index_sequence<Index...>)
{
    const std::size_t catalogue_room =
        output.catalogue_width == 0 ? 0 : CatalogueFieldName.size() + 6 + JsonEscapes::Growth * row.catalogue.size();
    const std::size_t room = catalogue_room + GroupFieldName.size() + LongestNumber + 8 + EscapeReadSlack +
        (FieldRoom<Fields, Index>(row) + ...);
    char* at = BeginRow(output, room);
    *at++ = '{';
    // The leading fields: the catalogue's name where several are asked, the
    // group among duplicates.
    bool first = true;
    if (output.catalogue_width != 0) {
        at = PutName(at, CatalogueFieldName, first);
        *at++ = '"';
        at = WriteEscapedUtf8<JsonEscapes>(at, row.catalogue);
        *at++ = '"';
        first = false;
    }
    if (group != 0) {
        at = WriteNumber(PutName(at, GroupFieldName, first), group);
        first = false;
    }
    ((at = WriteField<Fields, Index>(at, row, first)), ...);
    EndRow(output, Put(at, "}\n"));
}

constexpr auto EachEntryField = std::make_index_sequence<std::size(EntryExports)>();
constexpr auto EachDiskField = std::make_index_sequence<std::size(DiskExports)>();

} // namespace

Printer JsonlPrinter()
{
    return {
        .entry_header = [](Output&, bool) {},
        .entry = [](Output& output, PrinterContext&,
                     const ShownEntry& entry) { Object<EntryExports>(output, entry, entry.group, EachEntryField); },
        .group_break = [](Output&) {},
        .disk_header = [](Output&) {},
        .disk = [](Output& output, const DiskRow& row) { Object<DiskExports>(output, row, 0, EachDiskField); },
    };
}

} // namespace mirvel
