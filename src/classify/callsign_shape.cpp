#include "classify/callsign_shape.h"

#include <array>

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
    bool upper = c >= 'A' && c <= 'Z';
    switch (character_class) {
    case AnyLetter: return upper || (c >= 'a' && c <= 'z');
    case Digit: return c >= '0' && c <= '9';
    case UpperLetter: return upper;
    }
    return false;
}

} // namespace

bool IsCallsignShape(std::string_view text)
{
    if (text.size() < 5 || text.size() > 6)
        return false;
    for (std::size_t i = 0; i < CallsignPattern.size(); ++i) {
        if (!Belongs(text[i], CallsignPattern[i]))
            return false;
    }
    return true;
}
