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
    into = PutPair(into, year);
    *into++ = '-';
    into = PutPair(into, static_cast<unsigned>(date.month));
    *into++ = '-';
    return PutPair(into, static_cast<unsigned>(date.day));
}

char* WriteNumber(char* into, std::uint64_t number)
{
    // The digits from the right, in pairs, then all twenty bytes copied at
    // once: the value's room holds them, and only its own are kept.
    char digits[2 * LongestNumber] = {};
    char* first = digits + LongestNumber;
    while (number >= 100) {
        first -= 2;
        std::memcpy(first, &DigitPairs[2 * (number % 100)], 2);
        number /= 100;
    }
    if (number >= 10) {
        first -= 2;
        std::memcpy(first, &DigitPairs[2 * number], 2);
    } else {
        *--first = static_cast<char>('0' + number);
    }
    std::memcpy(into, first, LongestNumber);
    return into + (digits + LongestNumber - first);
}
