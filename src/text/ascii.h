// ASCII character tests, the same on every host and in every locale: the
// rules of the catalogue, the classifier and the number reader are defined
// on bytes, never on the C library's locale-dependent classes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vectors/byte_vectors.h"

namespace mirvel {

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }

// A to Z and a to z in the other case; every other byte stays as it is.
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// DOS text ends at a Ctrl-Z.
inline constexpr char CtrlZ = '\x1A';

// The bytes below a blank, and DEL: shown, a CR or LF would split a line, a
// Ctrl-Z would end a DOS text early, an escape would drive the terminal.
constexpr bool IsControlByte(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// True when all eight bytes of word lie from a blank to "~": printable
// ASCII, which is its own code page 437 and its own UTF-8.
constexpr bool AllPrintableAscii(std::uint64_t word) { return WordBytes::AllPrintableAscii(word); }

// Shows every control byte of bytes as "?", in place.
constexpr void ReplaceControlBytes(char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (IsControlByte(bytes[i]))
            bytes[i] = '?';
    }
}

} // namespace mirvel
