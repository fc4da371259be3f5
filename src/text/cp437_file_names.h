// Upper-casing as DOS did it for file names in code page 437: a to z, and
// for the letters beyond ASCII the capital the code page has (ä Ä, é É,
// ñ Ñ, ...) or else the bare capital (â à á to A, ê ë è to E, ...).
#pragma once

#include <array>

namespace mirvel {

inline constexpr std::array<unsigned char, 256> Cp437FileNameUppers = [] {
    std::array<unsigned char, 256> table {};
    for (unsigned byte = 0; byte < table.size(); ++byte)
        table[byte] = static_cast<unsigned char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    constexpr unsigned char pairs[][2] = {
        {0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0x82, 0x90}, {0x86, 0x8F}, {0x91, 0x92}, {0x87, 0x80},
        {0xA4, 0xA5},                                       // ä ö ü é å æ ç ñ, which have capitals of their own
        {0x83, 'A'}, {0x85, 'A'}, {0xA0, 'A'},              // â à á
        {0x88, 'E'}, {0x89, 'E'}, {0x8A, 'E'},              // ê ë è
        {0x8B, 'I'}, {0x8C, 'I'}, {0x8D, 'I'}, {0xA1, 'I'}, // ï î ì í
        {0x93, 'O'}, {0x95, 'O'}, {0xA2, 'O'},              // ô ò ó
        {0x96, 'U'}, {0x97, 'U'}, {0xA3, 'U'},              // û ù ú
        {0x98, 'Y'},                                        // ÿ
    };
    for (const auto& pair : pairs)
        table[pair[0]] = pair[1];
    return table;
}();

constexpr unsigned char Cp437FileNameUpper(unsigned char byte) { return Cp437FileNameUppers[byte]; }

} // namespace mirvel
