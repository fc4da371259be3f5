// The LFs of a block, in order, found 64 bytes at a time: on lines of a
// hundred bytes that is quicker than a search from each line's start. The
// line scanner is built once for each vector path (vector_dispatch.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vectors/line_end_bits.h"

namespace mirvel {

struct LineEnds {
    std::string_view block;
    std::size_t chunk = 0;  // where the 64 bytes of bits begin
    std::uint64_t bits = 0; // the LFs among them not yet handed out
};

// Bit i for an LF at at + i, for the last bytes of block from at.
inline std::uint64_t LineEndBitsOfTail(std::string_view block, std::size_t at)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; at + i < block.size() && i < 64; ++i)
        bits |= std::uint64_t {block[at + i] == '\n'} << i;
    return bits;
}

// The same for 64 bytes by the vectors V, where the block holds them.
template <ByteVector V>
[[gnu::always_inline]] inline std::uint64_t LineEndBits(std::string_view block, std::size_t at)
{
    if (block.size() - at >= 64)
        return LineEndBits64<V>(reinterpret_cast<const unsigned char*>(block.data()) + at);
    return LineEndBitsOfTail(block, at);
}

using LineEndBitsOf = std::uint64_t (*)(std::string_view block, std::size_t at);

// The LFs of block from from on.
template <LineEndBitsOf Bits>
[[gnu::always_inline]] inline LineEnds MakeLineEnds(std::string_view block, std::size_t from)
{
    return {block, from, from < block.size() ? Bits(block, from) : 0};
}

// The next LF, or npos when the block holds no more.
template <LineEndBitsOf Bits>
[[gnu::always_inline]] inline std::size_t NextLineEnd(LineEnds& ends)
{
    while (ends.bits == 0) {
        ends.chunk += 64;
        if (ends.chunk >= ends.block.size())
            return std::string_view::npos;
        ends.bits = Bits(ends.block, ends.chunk);
    }
    std::size_t end = ends.chunk + static_cast<std::size_t>(__builtin_ctzll(ends.bits));
    ends.bits &= ends.bits - 1;
    return end;
}

} // namespace mirvel
