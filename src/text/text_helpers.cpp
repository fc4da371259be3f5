#include "text/text_helpers.h"

namespace {

// The last two digits of a date part, with a leading zero below 10.
BoundedText<2> TwoDigits(int value) { return ZeroPadNumber(static_cast<std::uint16_t>(value % 100), 2); }

} // namespace

Text UpperText(std::string_view s)
{
    Text upper = s;
    UpperInPlace(upper.bytes, upper.size());
    return upper;
}

BoundedText<5> ZeroPadNumber(std::uint16_t value, int width)
{
    BoundedText<5> text = NumberText(value);
    if (width > 0) {
        for (int missing = width - static_cast<int>(text.size()); missing > 0; --missing)
            text = Join("0", text);
    }
    return text;
}

Text DateStampOf(const CalendarDate& date)
{
    int weekday = date.weekday >= 0 && date.weekday <= 6 ? date.weekday : 0;
    return Join(Slice(WeekdayNames, static_cast<std::size_t>(2 * weekday), 2), " ", TwoDigits(date.day), ".",
        TwoDigits(date.month), ".", TwoDigits(date.year));
}

Text JoinedParameters(std::span<const char* const> parameters)
{
    Text joined;
    for (const char* parameter : parameters)
        joined.append(parameter).append(" ");
    return joined;
}
