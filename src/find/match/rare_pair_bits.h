// Where a literal may begin, 64 positions of a block at a time: its two
// rarest bytes (either spelling) at their distance, the caseless search's
// own candidate filter. The line scanner takes these bits from the same
// bytes in which it finds the line ends, so that the text is passed once;
// a line with a candidate is then searched in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "find/match/caseless_search.h"
#include "vectors/pair_filter.h"

namespace mirvel {

// True when the bytes looked at for positions at to at + 63 lie in block;
// where they do not, every position is a candidate.
inline bool RarePairFits(const CaselessSearch& literal, std::string_view block, std::size_t at)
{
    std::size_t reach = literal.rare.at[0] > literal.rare.at[1] ? literal.rare.at[0] : literal.rare.at[1];
    return block.size() >= 64 + reach && at <= block.size() - 64 - reach;
}

// Bit i when the literal's rarest bytes may stand as at at + i, by the
// vectors V and the literal's pair splatted for them.
template <ByteVector V>
[[gnu::always_inline]] inline std::uint64_t RarePairBits(
    const CaselessSearch& literal, const PairFilter<V>& pair, std::string_view block, std::size_t at)
{
    if (!RarePairFits(literal, block, at))
        return ~std::uint64_t {0};
    return PairBits64<V>(pair, reinterpret_cast<const unsigned char*>(block.data()) + at);
}

} // namespace mirvel
