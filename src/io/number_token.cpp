/*
 * Turns a typed number into 32 bits in one pass: a sign, an optional $, then digits gathered in a
 * wider unsigned value that is checked after each one.
 */
#include "io/number_token.h"

#include "text/ascii.h"

namespace mirvel {

namespace {

int DigitValue(char c, bool hexadecimal)
{
    if (IsAsciiDigit(c))
        return c - '0';
    if (hexadecimal && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (hexadecimal && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool ParseNumberToken(std::string_view token, std::int32_t& value)
{
    value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    bool hexadecimal = i < token.size() && token[i] == '$';
    if (hexadecimal)
        ++i;
    if (i == token.size())
        return false;
    std::uint64_t magnitude = 0;
    // Decimal stops at 2147483647 before the sign is applied, so -2147483648 is refused while
    // -$80000000 gives that very value.
    std::uint64_t limit = hexadecimal ? 0xFFFFFFFFull : 0x7FFFFFFFull;
    for (; i < token.size(); ++i) {
        int digit = DigitValue(token[i], hexadecimal);
        if (digit < 0)
            return false;
        magnitude = magnitude * (hexadecimal ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking at each digit keeps the magnitude within 32 bits, so the next multiplication
        // cannot overflow 64.
        if (magnitude > limit)
            return false;
    }
    // A hexadecimal value fills all 32 bits, so $FFFFFFFF is -1.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation wraps, so -$FFFFFFFF gives 1.
    if (negative)
        bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

} // namespace mirvel
