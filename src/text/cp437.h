// Code page 437, the DOS character set of the catalogue, and UTF-8, the
// character set of Linux texts, names and terminals. The one table both
// programs use, in both directions; nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The UTF-8 text each of the 256 bytes shows as on a DOS screen. No byte
// becomes a control character: 0x01-0x1F and 0x7F are the screen's glyphs
// (☺ ☻ ♥ ... ⌂), and 0x00, which the screen showed as nothing, is a blank.
std::string_view Cp437ByteAsUtf8(unsigned char byte);

// The code page 437 byte of a character: ASCII is itself, and 0x80 to 0xFF
// come from the code page's standard table. -1 where it has none.
int Cp437ByteOf(char32_t code_point);

enum class Utf8Status : std::uint8_t {
    Valid,
    Invalid,    // not UTF-8: a stray byte, an overlong form, a surrogate, beyond U+10FFFF
    Incomplete, // the text ends inside a sequence that is right so far
};

struct Utf8Character {
    Utf8Status status = Utf8Status::Invalid;
    char32_t code_point = 0;
    std::size_t length = 1; // the bytes it takes (1 for a byte that is not UTF-8)
};

// The character at the start of text, which must not be empty.
Utf8Character DecodeUtf8(std::string_view text);
