// Whole texts between code page 437 and UTF-8, and upper-cased, for
// mirvel-find's strings.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The most bytes one code page 437 byte becomes in UTF-8.
inline constexpr std::size_t LongestGlyph = 3;

// What WriteCp437AsUtf8 may write beyond the text it returns.
inline constexpr std::size_t WriteSlack = 8;

// True when all eight bytes of word are printable ASCII (0x20 to 0x7E),
// which are their own UTF-8.
constexpr bool AllPrintableAscii(std::uint64_t word)
{
    constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    std::uint64_t below_blank = (word - 0x20 * Ones) & ~word;
    std::uint64_t del = word ^ (0x7F * Ones);
    std::uint64_t is_del = (del - Ones) & ~del;
    return ((word | below_blank | is_del) & Highs) == 0;
}

// A text of at most 16 bytes that is all printable ASCII, as two pieces
// that overlap in its middle: most fields of an entry are that short.
// False, with nothing written, for any other.
inline bool WroteShortAscii(char* into, std::string_view bytes)
{
    const std::size_t size = bytes.size();
    const char* from = bytes.data();
    if (size >= 8) {
        std::uint64_t first, last;
        if (size > 16)
            return false;
        std::memcpy(&first, from, 8);
        std::memcpy(&last, from + size - 8, 8);
        if (!AllPrintableAscii(first) || !AllPrintableAscii(last))
            return false;
        std::memcpy(into, &first, 8);
        std::memcpy(into + size - 8, &last, 8);
    } else if (size >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, from, 4);
        std::memcpy(&high, from + size - 4, 4);
        if (!AllPrintableAscii(std::uint64_t {low} | std::uint64_t {high} << 32))
            return false;
        std::memcpy(into, &low, 4);
        std::memcpy(into + size - 4, &high, 4);
    } else if (size > 0) {
        // One to three bytes: the first, the middle and the last cover them.
        const auto first = static_cast<unsigned char>(from[0]), middle = static_cast<unsigned char>(from[size / 2]),
                   last = static_cast<unsigned char>(from[size - 1]);
        constexpr std::uint64_t Blanks = 0x2020202020000000;
        if (!AllPrintableAscii(Blanks | first | middle << 8 | std::uint64_t {last} << 16))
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
    if (WroteShortAscii(into, bytes))
        return into + bytes.size();
    return WriteCp437AsUtf8Slowly(into, bytes);
}

// Appends bytes, turned from code page 437 into UTF-8, to out.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

// Turns UTF-8 text into code page 437. False when a character has no byte
// there (or the text is not UTF-8); unmatched then holds that character.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& unmatched);

// bytes upper-cased as mirvel upper-cases.
std::string UpperCased(std::string_view bytes);
