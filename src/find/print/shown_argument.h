// A value as a message may show it: UTF-8 characters as they are, every
// other byte and every control character escaped, so that nothing typed
// reaches the terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace mirvel {

std::string ShownArgument(std::string_view value);

} // namespace mirvel
