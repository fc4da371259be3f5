#include "find/exported_fields.h"

char* WriteIsoDate(char* into, const CalendarDate& date)
{
    if (!IsRealDate(date))
        return into;
    auto two_digits = [&](int value) {
        *into++ = static_cast<char>('0' + value / 10 % 10);
        *into++ = static_cast<char>('0' + value % 10);
    };
    two_digits(date.year / 100);
    two_digits(date.year);
    *into++ = '-';
    two_digits(date.month);
    *into++ = '-';
    two_digits(date.day);
    return into;
}

char* WriteNumber(char* into, std::uint64_t number)
{
    std::size_t count = 1;
    for (std::uint64_t rest = number; rest >= 10; rest /= 10)
        ++count;
    char* digit = into + count;
    do {
        *--digit = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return into + count;
}
