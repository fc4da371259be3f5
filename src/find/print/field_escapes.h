// The escapes of CSV and JSON. A field is written as UTF-8 and looked at in
// the same pass: a short one of printable ASCII without a byte that needs
// an escape is copied in two pieces, a longer one goes sixteen bytes at a
// time and notes the bytes that need one. Almost no field has any; the
// few that do are escaped in place afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "find/print/cp437_text.h"
#include "vectors/byte_lanes.h"

namespace mirvel {

// What a field must leave after its end for the search to read: the last
// sixteen bytes looked at may reach past it (their lanes are not counted).
inline constexpr std::size_t EscapeReadSlack = 16;

// True when a byte of start to end is one of the class; reads up to
// EscapeReadSlack bytes past end.
template <typename InClass>
bool AnyByteIn(const char* start, const char* end, InClass in_class)
{
    constexpr Bytes16 Lanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (const char* at = start; at < end; at += sizeof(Bytes16)) {
        Mask16 hits = in_class(LoadBytes16(at));
        const auto left = end - at;
        if (left < 16)
            hits &= Lanes < static_cast<unsigned char>(left);
        if (AnyLane(hits))
            return true;
    }
    return false;
}

// A CSV field needs quotes when it holds a comma, a quote or a line end;
// its quotes are then doubled (RFC 4180). The field is start to end, with
// room after it for what it grows by; returns its new end.
char* QuoteCsvSlowly(char* start, char* end);

// Inside a JSON string, a quote and a backslash get a backslash, and a
// control byte becomes \u00XX.
char* EscapeJsonSlowly(char* start, char* end);

// Each format's escapes: the two printable bytes that need one, the bytes
// of any text that do, the escape, and how much it may grow a field.
struct CsvEscapes {
    static constexpr char Escaped[2] = {',', '"'};
    static Mask16 NeedsEscape(const Bytes16& bytes)
    {
        return (bytes == ',') | (bytes == '"') | (bytes == '\r') | (bytes == '\n');
    }
    static char* Escape(char* start, char* end) { return QuoteCsvSlowly(start, end); }
    // The most bytes one byte becomes (a doubled quote), and the quotes
    // around the field.
    static constexpr std::size_t Growth = 2;
    static constexpr std::size_t PrintableGrowth = 2;
    static constexpr std::size_t Quotes = 2;
};

struct JsonEscapes {
    static constexpr char Escaped[2] = {'"', '\\'};
    static Mask16 NeedsEscape(const Bytes16& bytes) { return (bytes == '"') | (bytes == '\\') | (bytes < 0x20); }
    static char* Escape(char* start, char* end) { return EscapeJsonSlowly(start, end); }
    // The most bytes one byte becomes ("\u001f"), and one that is
    // printable ("\""); the printer writes the quotes.
    static constexpr std::size_t Growth = 6;
    static constexpr std::size_t PrintableGrowth = 2;
    static constexpr std::size_t Quotes = 0;
};

// The bytes that are their own output: printable ASCII that needs no
// escape.
template <typename Escapes>
Mask16 PlainLanes(const Bytes16& bytes)
{
    return PrintableLanes(bytes) & (bytes != Escapes::Escaped[0]) & (bytes != Escapes::Escaped[1]);
}

// A text that is not a short plain one, written as UTF-8 while its escapes
// are watched for; only a text that holds one is looked at again.
template <typename Escapes>
[[gnu::noinline]] char* WriteEscapedCp437Slowly(char* into, std::string_view text)
{
    bool escaped = false;
    char* end = WriteCp437AsUtf8Watching(into, text, Escapes::Escaped[0], Escapes::Escaped[1], escaped);
    return escaped ? Escapes::Escape(into, end) : end;
}

// Writes a code page 437 text as UTF-8 with the format's escapes, at into,
// which has room for LongestGlyph bytes (or the escapes' growth of a
// printable byte, if more) for each byte, plus WriteSlack.
template <typename Escapes>
inline char* WriteEscapedCp437(char* into, std::string_view text)
{
    if (WroteShortText(into, text, [](const Bytes16& bytes) { return PlainLanes<Escapes>(bytes); }))
        return into + text.size();
    return WriteEscapedCp437Slowly<Escapes>(into, text);
}

// The same for a text already in UTF-8, which is its own output; its room
// holds the escapes' growth for each byte, plus EscapeReadSlack.
template <typename Escapes>
[[gnu::noinline]] char* WriteEscapedUtf8Slowly(char* into, std::string_view text)
{
    std::memcpy(into, text.data(), text.size());
    char* end = into + text.size();
    return AnyByteIn(into, end, [](const Bytes16& bytes) { return Escapes::NeedsEscape(bytes); })
        ? Escapes::Escape(into, end)
        : end;
}

template <typename Escapes>
inline char* WriteEscapedUtf8(char* into, std::string_view text)
{
    if (WroteShortText(into, text, [](const Bytes16& bytes) { return PlainLanes<Escapes>(bytes); }))
        return into + text.size();
    return WriteEscapedUtf8Slowly<Escapes>(into, text);
}

} // namespace mirvel
