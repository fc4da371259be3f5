// Code page 437, the DOS character set of the catalogue, and UTF-8, the
// terminal's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The UTF-8 text each of the 256 bytes shows as on a DOS screen. No byte
// becomes a control character: 0x01-0x1F and 0x7F are the screen's glyphs
// (☺ ☻ ♥ ... ⌂), and 0x00, which the screen showed as nothing, is a blank.
std::string_view Cp437ByteAsUtf8(unsigned char byte);

// Appends bytes, turned from code page 437 into UTF-8, to out.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

// Turns UTF-8 text into code page 437. False when a character has no byte
// there (or the text is not UTF-8); unmatched then holds that character.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& unmatched);
