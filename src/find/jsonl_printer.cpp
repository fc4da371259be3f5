// JSON Lines: one object per entry or disk, the fields in the order of
// exported_fields.h, texts as JSON strings and numbers as numbers.
#include <fmt/compile.h>
#include <fmt/format.h>

#include "find/exported_fields.h"

namespace {

// Bytes from 0x80 up are copied unchanged, so text must already be UTF-8 for the output to be
// valid JSON.
void AppendJsonString(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test below
        // 0x20.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            fmt::format_to(std::back_inserter(out), FMT_COMPILE("\\u{:04x}"), byte);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

template <typename Field, typename Row>
void Object(Output& output, std::span<const Field> fields, const Row& row, std::size_t group)
{
    // Kept between calls to reuse its storage; append adds to it, hence the clear before each
    // field.
    thread_local std::string value;
    output.buffer.push_back('{');
    // This member and the group end in a comma, so fields must not be empty.
    if (output.catalogue_width != 0) {
        AppendJsonString(output.buffer, CatalogueFieldName);
        output.buffer.push_back(':');
        AppendJsonString(output.buffer, row.catalogue);
        output.buffer.push_back(',');
    }
    if (group != 0)
        fmt::format_to(std::back_inserter(output.buffer), FMT_COMPILE("\"{}\":{},"), GroupFieldName, group);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            output.buffer.push_back(',');
        AppendJsonString(output.buffer, fields[i].name);
        output.buffer.push_back(':');
        value.clear();
        fields[i].append(value, row);
        // Number text goes out unquoted and unchecked: append must yield a valid JSON number.
        if (fields[i].type == ValueType::Number)
            output.buffer.append(value);
        else
            AppendJsonString(output.buffer, value);
    }
    output.buffer.append("}\n");
}

} // namespace

// Headers and breaks write nothing; a nonzero group number in each entry marks its group instead.
Printer JsonlPrinter()
{
    return {
        .entry_header = [](Output&, bool) {},
        .entry = [](Output& output, const ShownEntry& entry) { Object(output, EntryExports(), entry, entry.group); },
        .group_break = [](Output&) {},
        .disk_header = [](Output&) {},
        .disk = [](Output& output, const DiskRow& row) { Object(output, DiskExports(), row, 0); },
    };
}
