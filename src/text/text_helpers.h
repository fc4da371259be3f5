// The small text helpers that the rest of the program shares.
#pragma once

#include <cstdint>
#include <span>

#include "text/ascii.h"
#include "text/bounded_text.h"

// A calendar date as the platform reports it.
struct CalendarDate {
    int year = 1980;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int weekday = 2; // 0 = Sunday to 6 = Saturday
};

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
