/*
 * Compares a text, position by position, with a fixed table of five character classes, and gives
 * up at the first character that does not fit.
 */
#include "classify/callsign_shape.h"

#include <array>

#include "text/ascii.h"

namespace mirvel {

namespace {

enum CharacterClass { AnyLetter, Digit, UpperLetter };

constexpr std::array<CharacterClass, 5> CallsignPattern = {
    AnyLetter,
    AnyLetter,
    Digit,
    UpperLetter,
    UpperLetter,
};

bool Belongs(char c, CharacterClass character_class)
{
    switch (character_class) {
    case AnyLetter: return IsAsciiLetter(c);
    case Digit: return IsAsciiDigit(c);
    case UpperLetter: return IsAsciiUpper(c);
    }
    return false;
}

} // namespace

bool IsCallsignShape(std::string_view text)
{
    // This test comes first because the loop below reads text[0] to text[4] without checking the
    // length again.
    if (text.size() < 5 || text.size() > 6)
        return false;
    for (std::size_t i = 0; i < CallsignPattern.size(); ++i) {
        if (!Belongs(text[i], CallsignPattern[i]))
            return false;
    }
    return true;
}

} // namespace mirvel
