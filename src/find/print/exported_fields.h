// The fields that TSV, CSV and JSON Lines carry, each named and listed
// once, in the order they are written, and how each value is written: the
// printers unfold the lists when they are compiled.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "find/print/cp437_text.h"
#include "find/print/field_escapes.h"
#include "find/print/printer.h"

namespace mirvel {

// How a value is written: a number as digits, a text from code page 437 as
// UTF-8, a text that is already UTF-8 as it is, a date as "YYYY-MM-DD" (or
// nothing when there is none).
enum class ValueForm { Number, Cp437, Utf8, Date };

template <typename Row>
struct Export {
    std::string_view name;
    ValueForm form = ValueForm::Cp437;
    // The one that the form reads.
    std::uint64_t (*number)(const Row& row) = nullptr;
    std::string_view (*text)(const Row& row) = nullptr;
    CalendarDate (*date)(const Row& row) = nullptr;
};

using EntryExport = Export<ShownEntry>;
using DiskExport = Export<DiskRow>;

// Before an entry's fields when duplicates are grouped.
inline constexpr std::string_view GroupFieldName = "group";
// First of all where several catalogues are asked: the one that answers.
inline constexpr std::string_view CatalogueFieldName = "catalogue";

inline constexpr EntryExport EntryExports[] = {
    {.name = "disk",
        .form = ValueForm::Number,
        .number = [](const ShownEntry& e) -> std::uint64_t { return e.fields.disk; }},
    {.name = "name", .form = ValueForm::Cp437, .text = [](const ShownEntry& e) { return e.fields.name; }},
    {.name = "kind", .form = ValueForm::Utf8, .text = [](const ShownEntry& e) { return EntryKindName(e.fields.kind); }},
    {.name = "from", .form = ValueForm::Cp437, .text = [](const ShownEntry& e) { return e.fields.from; }},
    {.name = "to", .form = ValueForm::Cp437, .text = [](const ShownEntry& e) { return e.fields.to; }},
    {.name = "route", .form = ValueForm::Cp437, .text = [](const ShownEntry& e) { return e.fields.route; }},
    {.name = "date", .form = ValueForm::Date, .date = [](const ShownEntry& e) { return e.fields.day; }},
    {.name = "info", .form = ValueForm::Cp437, .text = [](const ShownEntry& e) { return e.fields.info; }},
    {.name = "subject", .form = ValueForm::Cp437, .text = [](const ShownEntry& e) { return e.fields.subject; }},
    {.name = "run_date", .form = ValueForm::Date, .date = [](const ShownEntry& e) { return e.run_date; }},
    {.name = "line", .form = ValueForm::Number, .number = [](const ShownEntry& e) -> std::uint64_t { return e.line; }},
};

inline constexpr DiskExport DiskExports[] = {
    {.name = "disk", .form = ValueForm::Number, .number = [](const DiskRow& r) -> std::uint64_t { return r.disk; }},
    {.name = "runs", .form = ValueForm::Number, .number = [](const DiskRow& r) -> std::uint64_t { return r.runs; }},
    {.name = "entries",
        .form = ValueForm::Number,
        .number = [](const DiskRow& r) -> std::uint64_t { return r.entries; }},
    {.name = "run_date", .form = ValueForm::Date, .date = [](const DiskRow& r) { return r.last_run_date; }},
    {.name = "mail", .form = ValueForm::Number, .number = [](const DiskRow& r) -> std::uint64_t { return r.mail; }},
    {.name = "jas", .form = ValueForm::Number, .number = [](const DiskRow& r) -> std::uint64_t { return r.jas; }},
    {.name = "cluster",
        .form = ValueForm::Number,
        .number = [](const DiskRow& r) -> std::uint64_t { return r.cluster; }},
};

// The length of "YYYY-MM-DD".
inline constexpr std::size_t IsoDateLength = 10;
// The most digits of a number.
inline constexpr std::size_t LongestNumber = 20;

// "00" to "99", two digits at a time.
inline constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs {};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the two digits of value (below 100) at into; returns the end.
inline char* WriteDigitPair(char* into, unsigned value)
{
    std::memcpy(into, &DigitPairs[2 * value], 2);
    return into + 2;
}

// Writes "YYYY-MM-DD" at into, or nothing when there is no date; returns
// the end.
inline char* WriteIsoDate(char* into, const CalendarDate& date)
{
    if (!IsRealDate(date))
        return into;
    const auto year = static_cast<unsigned>(date.year);
    into = WriteDigitPair(into, year / 100 % 100);
    into = WriteDigitPair(into, year % 100);
    *into++ = '-';
    into = WriteDigitPair(into, static_cast<unsigned>(date.month));
    *into++ = '-';
    return WriteDigitPair(into, static_cast<unsigned>(date.day));
}

// The numbers are written by hand, not by std::to_chars or
// fmt::format_int: on the whole table, CSV and JSON Lines of a million
// entries both measured no quicker and mostly a few percent slower.
// How many digits number has.
inline constexpr std::array<std::uint64_t, LongestNumber> PowersOfTen = [] {
    std::array<std::uint64_t, LongestNumber> powers {};
    std::uint64_t power = 1;
    for (std::uint64_t& each : powers) {
        each = power;
        power *= 10;
    }
    return powers;
}();

constexpr std::size_t DigitCount(std::uint64_t number)
{
    // From the number's highest bit: 1233 / 4096 is a little over log10(2),
    // so this is the count or one more.
    const std::size_t guess = (static_cast<std::size_t>(std::bit_width(number | 1)) * 1233 >> 12) + 1;
    return guess - (guess > 1 && number < PowersOfTen[guess - 1] ? 1 : 0);
}

// Writes the count digits of number at into; returns the end.
inline char* WriteDigits(char* into, std::uint64_t number, std::size_t count)
{
    // From the right, two digits at a time.
    char* at = into + count;
    while (number >= 100) {
        at -= 2;
        WriteDigitPair(at, static_cast<unsigned>(number % 100));
        number /= 100;
    }
    if (number >= 10)
        WriteDigitPair(at - 2, static_cast<unsigned>(number));
    else
        at[-1] = static_cast<char>('0' + number);
    return into + count;
}

// Writes number's digits at into; returns the end.
inline char* WriteNumber(char* into, std::uint64_t number) { return WriteDigits(into, number, DigitCount(number)); }

// True for the forms that may hold any byte: only they may need escapes.
constexpr bool IsText(ValueForm form) { return form == ValueForm::Cp437 || form == ValueForm::Utf8; }

// The most bytes a value takes as UTF-8, with what the code page 437
// writer may write beyond it.
template <typename Row>
constexpr std::size_t ValueRoom(const Export<Row>& field, const Row& row)
{
    switch (field.form) {
    case ValueForm::Number: return LongestNumber;
    case ValueForm::Cp437: return LongestGlyph * field.text(row).size() + WriteSlack;
    case ValueForm::Utf8: return field.text(row).size();
    case ValueForm::Date: return IsoDateLength;
    }
    return 0;
}

// The same with the escapes of a format (CsvEscapes, JsonEscapes). Only a
// printable byte of a code page 437 text can need one: the others become
// glyphs above 0x7F, or a blank.
template <typename Escapes, typename Row>
constexpr std::size_t EscapedValueRoom(const Export<Row>& field, const Row& row)
{
    switch (field.form) {
    case ValueForm::Cp437:
        return std::max(LongestGlyph, Escapes::PrintableGrowth) * field.text(row).size() + WriteSlack + Escapes::Quotes;
    case ValueForm::Utf8: return Escapes::Growth * field.text(row).size() + Escapes::Quotes;
    case ValueForm::Number:
    case ValueForm::Date: break;
    }
    return ValueRoom(field, row);
}

// Writes a value as UTF-8 at into, which has ValueRoom bytes; returns the
// end.
template <typename Row>
char* WriteValue(char* into, const Export<Row>& field, const Row& row)
{
    switch (field.form) {
    case ValueForm::Number: return WriteNumber(into, field.number(row));
    case ValueForm::Cp437: return WriteCp437AsUtf8(into, field.text(row));
    case ValueForm::Utf8: {
        std::string_view text = field.text(row);
        std::memcpy(into, text.data(), text.size());
        return into + text.size();
    }
    case ValueForm::Date: return WriteIsoDate(into, field.date(row));
    }
    return into;
}

// The same with the escapes of a format (CsvEscapes, JsonEscapes) in its
// texts, into room grown as the escapes may grow them.
template <typename Escapes, typename Row>
char* WriteEscapedValue(char* into, const Export<Row>& field, const Row& row)
{
    switch (field.form) {
    case ValueForm::Cp437: return WriteEscapedCp437<Escapes>(into, field.text(row));
    case ValueForm::Utf8: return WriteEscapedUtf8<Escapes>(into, field.text(row));
    case ValueForm::Number:
    case ValueForm::Date: break;
    }
    return WriteValue(into, field, row);
}

} // namespace mirvel
