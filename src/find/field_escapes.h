// The escapes of CSV and JSON, for texts in code page 437 written as
// UTF-8. A text of printable ASCII without a byte that needs an escape is
// its own output: that is seen sixteen bytes at a time, and
// almost every field is one. Any other text is turned into UTF-8, what was
// written looked at the same way, and the escapes made in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "find/byte_vectors.h"
#include "find/cp437_text.h"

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

// The most bytes a one-byte character becomes: a doubled quote in CSV, a
// "\u001f" in JSON. No character of more bytes needs an escape.
inline constexpr std::size_t CsvGrowth = 2, JsonGrowth = 6;
// The quotes around a CSV field that needs them.
inline constexpr std::size_t CsvQuotes = 2;

// A CSV field needs quotes when it holds a comma, a quote or a line end;
// its quotes are then doubled (RFC 4180). The field is start to end, with
// room after it for what it grows by; returns its new end.
char* QuoteCsvSlowly(char* start, char* end);

// Inside a JSON string, a quote and a backslash get a backslash, and a
// control byte becomes \u00XX.
char* EscapeJsonSlowly(char* start, char* end);

// Each format's escapes: the bytes that are their own output (printable
// ASCII that needs no escape), the bytes that need one, and the escape.
struct CsvEscapes {
    static Mask16 Plain(const Bytes16& bytes) { return PrintableLanes(bytes) & (bytes != ',') & (bytes != '"'); }
    static Mask16 NeedsEscape(const Bytes16& bytes)
    {
        return (bytes == ',') | (bytes == '"') | (bytes == '\r') | (bytes == '\n');
    }
    static char* Escape(char* start, char* end) { return QuoteCsvSlowly(start, end); }
};

struct JsonEscapes {
    static Mask16 Plain(const Bytes16& bytes) { return PrintableLanes(bytes) & (bytes != '"') & (bytes != '\\'); }
    static Mask16 NeedsEscape(const Bytes16& bytes) { return (bytes == '"') | (bytes == '\\') | (bytes < 0x20); }
    static char* Escape(char* start, char* end) { return EscapeJsonSlowly(start, end); }
};

// Copies the plain start of a text longer than sixteen bytes to into,
// sixteen bytes at a time and its end as its last sixteen. Returns how much
// was copied.
template <typename Escapes>
std::size_t CopyPlainStart(char* into, std::string_view text)
{
    const std::size_t size = text.size();
    const auto all_plain = [&](std::size_t at) {
        Bytes16 bytes = LoadBytes16(text.data() + at);
        if (!AllLanes(Escapes::Plain(bytes)))
            return false;
        std::memcpy(into + at, &bytes, sizeof bytes);
        return true;
    };
    std::size_t done = 0;
    for (; size - done > 16; done += 16) {
        if (!all_plain(done))
            return done;
    }
    // The last sixteen overlap what was copied, which is the same there.
    return all_plain(size - 16) ? size : done;
}

// A text that is not all plain, or longer than sixteen bytes: its plain
// start copied, the rest written as UTF-8, then the escapes the field needs
// made from its start.
template <typename Escapes>
[[gnu::noinline]] char* WriteEscapedCp437Slowly(char* into, std::string_view text)
{
    const std::size_t plain = text.size() > 16 ? CopyPlainStart<Escapes>(into, text) : 0;
    if (plain == text.size())
        return into + plain;
    char* rest = into + plain;
    char* end = WriteCp437AsUtf8(rest, text.substr(plain));
    return AnyByteIn(rest, end, [](const Bytes16& bytes) { return Escapes::NeedsEscape(bytes); })
        ? Escapes::Escape(into, end)
        : end;
}

// Writes a code page 437 text as UTF-8 with the format's escapes, at into,
// which has room for the text grown by the escapes plus EscapeReadSlack.
template <typename Escapes>
inline char* WriteEscapedCp437(char* into, std::string_view text)
{
    if (WroteShortText(into, text, [](const Bytes16& bytes) { return Escapes::Plain(bytes); }))
        return into + text.size();
    return WriteEscapedCp437Slowly<Escapes>(into, text);
}

// The same for a text already in UTF-8, which is its own output.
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
    if (WroteShortText(into, text, [](const Bytes16& bytes) { return Escapes::Plain(bytes); }))
        return into + text.size();
    return WriteEscapedUtf8Slowly<Escapes>(into, text);
}
