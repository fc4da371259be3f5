// The escapes of CSV and JSON, made in place on a field already written
// as UTF-8: the bytes that need one are looked for sixteen at a time, and
// almost no field has any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes at a time with the compiler's vector types (SSE2 on
// x86-64, NEON on ARM).
using EscapeBytes16 = unsigned char __attribute__((vector_size(16)));
using EscapeMask16 = signed char __attribute__((vector_size(16)));

// What a field must leave after its end for the search to read: the last
// sixteen bytes looked at may reach past it (their lanes are not counted).
inline constexpr std::size_t EscapeReadSlack = 16;

// True when a byte of start to end is one of the class; reads up to
// EscapeReadSlack bytes past end.
template <typename InClass>
bool AnyByteIn(const char* start, const char* end, InClass in_class)
{
    constexpr EscapeBytes16 Lanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (const char* at = start; at < end; at += sizeof(EscapeBytes16)) {
        EscapeBytes16 bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        EscapeMask16 hits = in_class(bytes);
        const auto left = end - at;
        if (left < 16)
            hits &= Lanes < static_cast<unsigned char>(left);
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
            return true;
    }
    return false;
}

// The most bytes a one-byte character becomes: a doubled quote in CSV, a
// "\u001f" in JSON. No character of more bytes needs an escape.
inline constexpr std::size_t CsvGrowth = 2, JsonGrowth = 6;
// The quotes around a CSV field that needs them.
inline constexpr std::size_t CsvQuotes = 2;

// A CSV field needs quotes when it holds a comma, a quote or a line end;
// its quotes are then doubled (RFC 4180). The field is start to end, with
// room after it for what it grows by; returns its new end.
char* QuoteCsvSlowly(char* start, char* end);
inline char* QuoteCsv(char* start, char* end)
{
    bool needed = AnyByteIn(start, end, [](EscapeBytes16 b) -> EscapeMask16 {
        return (b == ',') | (b == '"') | (b == '\r') | (b == '\n');
    });
    return needed ? QuoteCsvSlowly(start, end) : end;
}

// Inside a JSON string, a quote and a backslash get a backslash, and a
// control byte becomes \u00XX.
char* EscapeJsonSlowly(char* start, char* end);
inline char* EscapeJson(char* start, char* end)
{
    bool needed = AnyByteIn(
        start, end, [](EscapeBytes16 b) -> EscapeMask16 { return (b == '"') | (b == '\\') | (b < 0x20); });
    return needed ? EscapeJsonSlowly(start, end) : end;
}
