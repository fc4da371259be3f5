#include "find/exported_fields.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include "find/cp437_text.h"

namespace {

void AppendNumber(std::string& out, std::uint64_t number)
{
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("{}"), number);
}

constexpr EntryExport EntryFieldList[] = {
    {"disk", ValueType::Number, [](std::string& out, const ShownEntry& e) { AppendNumber(out, e.fields.disk); }},
    {"name", ValueType::Text, [](std::string& out, const ShownEntry& e) { AppendCp437AsUtf8(out, e.fields.name); }},
    {"kind", ValueType::Text, [](std::string& out, const ShownEntry& e) { out.append(EntryKindName(e.fields.kind)); }},
    {"from", ValueType::Text, [](std::string& out, const ShownEntry& e) { AppendCp437AsUtf8(out, e.fields.from); }},
    {"to", ValueType::Text, [](std::string& out, const ShownEntry& e) { AppendCp437AsUtf8(out, e.fields.to); }},
    {"route", ValueType::Text, [](std::string& out, const ShownEntry& e) { AppendCp437AsUtf8(out, e.fields.route); }},
    {"date", ValueType::Text, [](std::string& out, const ShownEntry& e) { AppendIsoDate(out, e.fields.day); }},
    {"info", ValueType::Text, [](std::string& out, const ShownEntry& e) { AppendCp437AsUtf8(out, e.fields.info); }},
    {"subject", ValueType::Text,
        [](std::string& out, const ShownEntry& e) { AppendCp437AsUtf8(out, e.fields.subject); }},
    {"run_date", ValueType::Text, [](std::string& out, const ShownEntry& e) { AppendIsoDate(out, e.run_date); }},
    {"line", ValueType::Number, [](std::string& out, const ShownEntry& e) { AppendNumber(out, e.line); }},
};

constexpr DiskExport DiskFieldList[] = {
    {"disk", ValueType::Number, [](std::string& out, const DiskRow& row) { AppendNumber(out, row.disk); }},
    {"runs", ValueType::Number, [](std::string& out, const DiskRow& row) { AppendNumber(out, row.runs); }},
    {"entries", ValueType::Number, [](std::string& out, const DiskRow& row) { AppendNumber(out, row.entries); }},
    {"run_date", ValueType::Text, [](std::string& out, const DiskRow& row) { AppendIsoDate(out, row.last_run_date); }},
    {"mail", ValueType::Number, [](std::string& out, const DiskRow& row) { AppendNumber(out, row.mail); }},
    {"jas", ValueType::Number, [](std::string& out, const DiskRow& row) { AppendNumber(out, row.jas); }},
    {"cluster", ValueType::Number, [](std::string& out, const DiskRow& row) { AppendNumber(out, row.cluster); }},
};

} // namespace

std::span<const EntryExport> EntryExports() { return EntryFieldList; }
std::span<const DiskExport> DiskExports() { return DiskFieldList; }

char* WriteIsoDate(char* into, const CalendarDate& date)
{
    if (!IsRealDate(date))
        return into;
    auto two_digits = [&](int value) {
        *into++ = static_cast<char>('0' + value / 10 % 10);
        *into++ = static_cast<char>('0' + value % 10);
    };
    two_digits(date.year / 100);
    two_digits(date.year);
    *into++ = '-';
    two_digits(date.month);
    *into++ = '-';
    two_digits(date.day);
    return into;
}

void AppendIsoDate(std::string& out, const CalendarDate& date)
{
    char text[IsoDateLength];
    out.append(text, static_cast<std::size_t>(WriteIsoDate(text, date) - text));
}
