// Calendar dates: today's, as the platform reports it, and those written in
// the catalogue as dd.mm.yy.
#pragma once

#include <string_view>

namespace mirvel {

// A calendar date; year 0 when there is none.
struct CalendarDate {
    int year = 0;
    int month = 0;   // 1 to 12
    int day = 0;     // 1 to 31
    int weekday = 0; // 0 = Sunday to 6 = Saturday, where known
};

// The German weekday names of the date stamp, two letters each, Sunday first.
inline constexpr std::string_view WeekdayNames = "SoMoDiMiDoFrSa";

constexpr bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The days of each month outside leap years. Kept here, not in the
// function: a table local to it is built anew on the stack at every call.
inline constexpr int DaysOfMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// True when the day exists: no 29.02.93, no 31.04.99.
constexpr bool IsRealDate(int year, int month, int day)
{
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    return day <= DaysOfMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

constexpr bool IsRealDate(const CalendarDate& date) { return IsRealDate(date.year, date.month, date.day); }

// A number that orders dates as the calendar does.
constexpr int DateSerial(const CalendarDate& date) { return (date.year * 100 + date.month) * 100 + date.day; }

// True for a text of the shape "dd.mm.yy": digits, dots between, whatever
// day they name.
constexpr bool HasShortDateShape(std::string_view text)
{
    auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
    return text.size() == 8 && digit(0) && digit(1) && text[2] == '.' && digit(3) && digit(4) && text[5] == '.' &&
        digit(6) && digit(7);
}

// "dd.mm.yy" as a date: years 80 to 99 are 19xx, 00 to 79 are 20xx. A text
// of another shape, or a day that does not exist, is no date (year 0).
constexpr CalendarDate ParseShortDate(std::string_view text)
{
    if (!HasShortDateShape(text))
        return {};
    auto number = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    int year = number(6);
    CalendarDate date {year >= 80 ? 1900 + year : 2000 + year, number(3), number(0)};
    return IsRealDate(date) ? date : CalendarDate {};
}

} // namespace mirvel
