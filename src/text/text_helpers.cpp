#include "text/text_helpers.h"

#include "vectors/byte_vectors.h"

namespace mirvel {

namespace {

// The last two digits of a date part, with a leading zero below 10.
BoundedText<2> TwoDigits(int value) { return ZeroPadNumber(static_cast<std::uint16_t>(value % 100), 2); }

// Upper-cases the eight bytes at from into to when all of them are ASCII;
// false, with nothing written, when one is not. A byte from "a" to "z"
// loses 0x20.
bool UpperAsciiWord(const char* from, char* to)
{
    std::uint64_t word;
    __builtin_memcpy(&word, from, sizeof word);
    if (!WordBytes::AllAscii(word))
        return false;
    word -= WordBytes::LowerAsciiLanes(word) >> 2;
    __builtin_memcpy(to, &word, sizeof word);
    return true;
}

} // namespace

Text UpperText(std::string_view s)
{
    // Every first line is upper-cased in part, so the bytes are folded as
    // they are copied, and ASCII eight bytes at a time.
    Text upper;
    std::size_t count = s.size() < MaxTextLength ? s.size() : MaxTextLength;
    upper.length = static_cast<std::uint8_t>(count);
    if (count >= sizeof(std::uint64_t)) {
        bool ascii = true;
        for (std::size_t at = 0; ascii && at < count; at += sizeof(std::uint64_t)) {
            // The last word overlaps the one before: its bytes fold the same.
            std::size_t start = at + sizeof(std::uint64_t) <= count ? at : count - sizeof(std::uint64_t);
            ascii = UpperAsciiWord(s.data() + start, upper.bytes + start);
        }
        if (ascii)
            return upper;
    }
    for (std::size_t i = 0; i < count; ++i)
        upper.bytes[i] = static_cast<char>(UpperBytes[static_cast<unsigned char>(s[i])]);
    return upper;
}

BoundedText<5> ZeroPadNumber(std::uint16_t value, int width)
{
    // Every entry starts with one of these, so the digits are made in
    // place; the zeros go in front and the text keeps what fits.
    char digits[5];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value = static_cast<std::uint16_t>(value / 10);
    } while (value != 0);
    std::size_t length = sizeof digits - start;
    std::size_t zeros =
        width > 0 && static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
    BoundedText<5> text;
    while (zeros-- > 0 && text.size() < 5)
        text.append("0");
    text.append(std::string_view(digits + start, length));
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

} // namespace mirvel
