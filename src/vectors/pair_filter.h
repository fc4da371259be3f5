// The search's pair filter, written once over the byte vectors of
// byte_vectors.h: where a literal's two rarest bytes (either spelling)
// stand at their distance. It is inlined into a function compiled for the
// vector's instruction set (see vector_dispatch.h), which is what makes the
// vector's own functions inline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vectors/byte_vectors.h"

namespace mirvel {

// The literal's rare pair, each byte as a value and a mask splatted across
// a vector: a byte b may be one of the two spellings s and t when b | m
// equals s | m, with m = s ^ t. That is exact where the spellings differ
// in one bit (a to z), and passes a few other bytes where they differ in
// more (the umlauts): a filter may pass too much, and one compare per byte
// instead of two keeps the narrow paths quick. Made once per search or
// block, so that the splats stay out of the loops.
template <ByteVector V>
struct PairFilter {
    typename V::Vector first_mask, first_value, second_mask, second_value;
    std::size_t first_at = 0, second_at = 0;
};

// The two bytes of a literal the filter looks for: where they stand in it,
// and each as a mask and a value (see above).
struct RarePair {
    std::array<std::size_t, 2> at {};
    std::array<unsigned char, 2> masks {}, values {};
};

template <ByteVector V>
[[gnu::always_inline]] inline void SplatPair(PairFilter<V>& pair, const RarePair& rare)
{
    V::Splat(pair.first_mask, rare.masks[0]);
    V::Splat(pair.first_value, rare.values[0]);
    V::Splat(pair.second_mask, rare.masks[1]);
    V::Splat(pair.second_value, rare.values[1]);
    pair.first_at = rare.at[0];
    pair.second_at = rare.at[1];
}

// Bit i when the pair may stand at text + i, for V::Width positions.
template <ByteVector V>
[[gnu::always_inline]] inline std::uint64_t PairBits(const PairFilter<V>& pair, const unsigned char* text)
{
    typename V::Vector first, second;
    V::Load(first, text + pair.first_at);
    V::Or(first, pair.first_mask);
    typename V::Hits hits, second_hits;
    V::MayEqual(hits, first, pair.first_value);
    // The rarest byte is mostly nowhere: a narrow vector looks at the second
    // only where it is not; for a wide one the branch costs more than it
    // saves.
    if constexpr (V::Width <= 8) {
        if (!V::Any(hits))
            return 0;
    }
    V::Load(second, text + pair.second_at);
    V::Or(second, pair.second_mask);
    V::MayEqual(second_hits, second, pair.second_value);
    V::Both(hits, second_hits);
    return V::Bits(hits);
}

// The same for 64 positions, V::Width at a time.
template <ByteVector V>
[[gnu::always_inline]] inline std::uint64_t PairBits64(const PairFilter<V>& pair, const unsigned char* text)
{
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < 64; part += V::Width)
        bits |= PairBits<V>(pair, text + part) << part;
    return bits;
}

} // namespace mirvel
