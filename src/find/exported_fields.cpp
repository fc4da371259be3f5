/*
 * Writes dates and numbers as decimal digits into the caller's buffer, two at a time from one
 * table, with no terminating null; each writer returns the end of its text.
 */
#include "find/exported_fields.h"

#include <array>

namespace {

// "00" to "99", two digits at a time.
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs {};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

char* PutPair(char* into, unsigned value)
{
    std::memcpy(into, &DigitPairs[2 * (value % 100)], 2);
    return into + 2;
}

} // namespace

char* WriteIsoDate(char* into, const CalendarDate& date)
{
    if (!IsRealDate(date))
        return into;
    const auto year = static_cast<unsigned>(date.year);
    into = PutPair(into, year / 100);
    // PutPair keeps the value modulo 100, so 1994 gives 19 above and 94 here.
    into = PutPair(into, year);
    *into++ = '-';
    into = PutPair(into, static_cast<unsigned>(date.month));
    *into++ = '-';
    return PutPair(into, static_cast<unsigned>(date.day));
}

// count must be exactly the number of digits, 1 for zero, as nothing is padded: 12345 with count 5
// puts 45, then 23, then 1 at into.
char* WriteDigits(char* into, std::uint64_t number, std::size_t count)
{
    // From the right, two digits at a time.
    char* at = into + count;
    while (number >= 100) {
        at -= 2;
        std::memcpy(at, &DigitPairs[2 * (number % 100)], 2);
        number /= 100;
    }
    if (number >= 10)
        std::memcpy(at - 2, &DigitPairs[2 * number], 2);
    else
        at[-1] = static_cast<char>('0' + number);
    return into + count;
}
