// The small text helpers that the rest of the program shares.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "text/ascii.h"
#include "text/bounded_text.h"
#include "text/calendar_date.h"

namespace mirvel {

// byte upper-cased as the program does it: a to z and the code page 437
// umlauts ä, ö, ü; every other byte stays as it is.
constexpr unsigned char UpperByte(unsigned char byte)
{
    if (IsAsciiLower(static_cast<char>(byte)))
        return static_cast<unsigned char>(byte - 'a' + 'A');
    switch (byte) {
    case 0x84: return 0x8E; // ä
    case 0x94: return 0x99; // ö
    case 0x81: return 0x9A; // ü
    default: return byte;
    }
}

// Every byte's upper-case form, for loops that fold many bytes.
inline constexpr std::array<unsigned char, 256> UpperBytes = [] {
    std::array<unsigned char, 256> table {};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = UpperByte(static_cast<unsigned char>(byte));
    return table;
}();

// Upper-cases count bytes in place, as UpperByte does.
constexpr void UpperInPlace(char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(UpperBytes[static_cast<unsigned char>(bytes[i])]);
}

// s with a to z and the code page 437 umlauts ä, ö, ü upper-cased; every
// other byte stays as it is.
Text UpperText(std::string_view s);

// The decimal text of value with leading zeros up to width. A longer text is
// kept whole, so a five-digit number stays five digits wide.
BoundedText<5> ZeroPadNumber(std::uint16_t value, int width);

// The 11-character stamp 'Do 05.08.93' for date: German weekday, day, month,
// the year's last two digits.
Text DateStampOf(const CalendarDate& date);

// The parameters in order, each followed by one blank, cut to 255.
Text JoinedParameters(std::span<const char* const> parameters);

} // namespace mirvel
