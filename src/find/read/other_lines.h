// Lines that are neither entries nor closing lines: said once, at the end
// of each catalogue, however many passes or cores counted them.
#pragma once

#include <cstdint>

namespace mirvel {

struct OtherLines {
    std::uint64_t count = 0;
    std::uint64_t first = 0; // the line number of the first
};

} // namespace mirvel
