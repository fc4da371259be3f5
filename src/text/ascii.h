// ASCII character tests, the same on every host and in every locale: the
// rules of the catalogue, the classifier and the number reader are defined
// on bytes, never on the C library's locale-dependent classes.
#pragma once

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
