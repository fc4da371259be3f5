// Whole texts between code page 437 and UTF-8, and upper-cased, for
// mirvel-find's strings.
#pragma once

#include <string>
#include <string_view>

// The most bytes one code page 437 byte becomes in UTF-8.
inline constexpr std::size_t LongestGlyph = 3;

// What WriteCp437AsUtf8 may write beyond the text it returns.
inline constexpr std::size_t WriteSlack = 8;

// Writes bytes, turned from code page 437 into UTF-8, at into, which has
// room for LongestGlyph bytes for each of them plus WriteSlack; returns the
// end of the text.
char* WriteCp437AsUtf8(char* into, std::string_view bytes);

// Appends bytes, turned from code page 437 into UTF-8, to out.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

// Turns UTF-8 text into code page 437. False when a character has no byte
// there (or the text is not UTF-8); unmatched then holds that character.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& unmatched);

// bytes upper-cased as mirvel upper-cases.
std::string UpperCased(std::string_view bytes);
