// Whole texts between code page 437 and UTF-8, and upper-cased, for
// mirvel-find's strings.
#pragma once

#include <string>
#include <string_view>

// Appends bytes, turned from code page 437 into UTF-8, to out.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

// Turns UTF-8 text into code page 437. False when a character has no byte
// there (or the text is not UTF-8); unmatched then holds that character.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& unmatched);

// bytes upper-cased as mirvel upper-cases.
std::string UpperCased(std::string_view bytes);
