// The character shape of an amateur radio callsign, as prompts show it.
#pragma once

#include <string_view>

namespace mirvel {

// True when text has 5 or 6 characters and its first five fit the classes
// letter, letter, digit, upper-case letter, upper-case letter. A sixth
// character may be anything.
bool IsCallsignShape(std::string_view text);

} // namespace mirvel
