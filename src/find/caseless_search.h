// A search of raw code page 437 bytes for a literal, ignoring case the way
// the program upper-cases (a-z and the three umlauts).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct CaselessSearch {
    std::string needle; // upper-cased
    // Both spellings of the needle's first and last byte (the same byte
    // twice where case does not apply).
    std::array<unsigned char, 2> first {};
    std::array<unsigned char, 2> last {};
};

CaselessSearch MakeCaselessSearch(std::string_view literal);

// The offset of the first occurrence in text at or after start, or npos.
std::size_t FindCaseless(const CaselessSearch& search, std::string_view text, std::size_t start = 0);
