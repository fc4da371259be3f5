// The conversion of a typed number.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirvel {

// Converts token: an optional sign, then decimal digits below 2 to the power
// 31 or "$" and hexadecimal digits of at most 32 bits. False for anything
// else, a missing digit, or a value too large.
bool ParseNumberToken(std::string_view token, std::int32_t& value);

} // namespace mirvel
