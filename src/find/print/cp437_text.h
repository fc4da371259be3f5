// Whole texts between code page 437 and UTF-8, and upper-cased, for
// mirvel-find's strings.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vectors/byte_lanes.h"

namespace mirvel {

// The most bytes one code page 437 byte becomes in UTF-8.
inline constexpr std::size_t LongestGlyph = 3;

// What WriteCp437AsUtf8 may write beyond the text it returns.
inline constexpr std::size_t WriteSlack = 8;

// A text of at most 16 bytes whose bytes all pass plain (a function of
// sixteen lanes that gives a mask), copied as two pieces that overlap in
// its middle: most fields of an entry are that short. False, with nothing
// written, for any other. The lanes that a text under eight bytes leaves
// over are blanks: plain must pass them.
template <typename Plain>
bool WroteShortText(char* into, std::string_view bytes, Plain plain)
{
    constexpr std::uint64_t Blanks = 0x2020202020202020;
    const std::size_t size = bytes.size();
    const char* from = bytes.data();
    if (size >= 8) {
        std::uint64_t first, last;
        if (size > 16)
            return false;
        std::memcpy(&first, from, 8);
        std::memcpy(&last, from + size - 8, 8);
        if (!AllLanes(plain(WordsAsBytes16(first, last))))
            return false;
        std::memcpy(into, &first, 8);
        std::memcpy(into + size - 8, &last, 8);
    } else if (size >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, from, 4);
        std::memcpy(&high, from + size - 4, 4);
        if (!AllLanes(plain(WordsAsBytes16(std::uint64_t {low} | std::uint64_t {high} << 32, Blanks))))
            return false;
        std::memcpy(into, &low, 4);
        std::memcpy(into + size - 4, &high, 4);
    } else if (size > 0) {
        // The first, the middle and the last byte cover them.
        const auto first = static_cast<unsigned char>(from[0]), middle = static_cast<unsigned char>(from[size / 2]),
                   last = static_cast<unsigned char>(from[size - 1]);
        const std::uint64_t word = (Blanks << 24) | first | std::uint64_t {middle} << 8 | std::uint64_t {last} << 16;
        if (!AllLanes(plain(WordsAsBytes16(word, Blanks))))
            return false;
        into[0] = static_cast<char>(first);
        into[size / 2] = static_cast<char>(middle);
        into[size - 1] = static_cast<char>(last);
    }
    return true;
}

// Any text: the glyphs between its runs of ASCII.
char* WriteCp437AsUtf8Slowly(char* into, std::string_view bytes);

// Writes bytes, turned from code page 437 into UTF-8, at into, which has
// room for LongestGlyph bytes for each of them plus WriteSlack; returns the
// end of the text.
inline char* WriteCp437AsUtf8(char* into, std::string_view bytes)
{
    if (WroteShortText(into, bytes, [](const Bytes16& lanes) { return PrintableLanes(lanes); }))
        return into + bytes.size();
    return WriteCp437AsUtf8Slowly(into, bytes);
}

// The same for any text, noting in seen whether it holds first or second,
// two printable bytes that a format must escape. No other byte can give
// one: a byte that is not printable ASCII becomes bytes above 0x7F, or a
// blank.
char* WriteCp437AsUtf8Watching(char* into, std::string_view bytes, char first, char second, bool& seen);

// Appends bytes, turned from code page 437 into UTF-8, to out.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

// Turns UTF-8 text into code page 437. False when a character has no byte
// there (or the text is not UTF-8); unmatched then holds that character.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& unmatched);

// bytes upper-cased as mirvel upper-cases.
std::string UpperCased(std::string_view bytes);

} // namespace mirvel
