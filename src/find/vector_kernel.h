// The byte compares of the search and the line scanner, written once over
// the byte vectors of byte_vectors.h: where the literal's two rarest bytes
// (either spelling) stand at their distance, and where the LFs are. Each is
// inlined into a function compiled for the vector's instruction set (see
// vector_paths.h), which is what makes the vector's own functions inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "find/caseless_search.h"

// Each function here is inlined into one compiled for its vector's target,
// so no call passes a vector across the default target's ABI, which GCC
// would otherwise warn of for the wider vectors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The literal's rare pair, each spelling splatted across a vector.
template <typename V>
struct PairFilter {
    typename V::Vector first_a, first_b, second_a, second_b;
    std::size_t first_at, second_at;
};

template <typename V>
[[gnu::always_inline]] inline PairFilter<V> MakePairFilter(const CaselessSearch& literal)
{
    const auto& spellings = literal.rare_spellings;
    return {V::Splat(spellings[0][0]), V::Splat(spellings[0][1]), V::Splat(spellings[1][0]), V::Splat(spellings[1][1]),
        literal.rare_at[0], literal.rare_at[1]};
}

// Bit i when the pair stands as at text + i, for V::Width positions.
template <typename V>
[[gnu::always_inline]] inline std::uint64_t PairBits(const PairFilter<V>& pair, const unsigned char* text)
{
    typename V::Vector first = V::Load(text + pair.first_at), second = V::Load(text + pair.second_at);
    return V::Bits(V::Both(V::Either(V::Equal(first, pair.first_a), V::Equal(first, pair.first_b)),
        V::Either(V::Equal(second, pair.second_a), V::Equal(second, pair.second_b))));
}

// The same for 64 positions, V::Width at a time.
template <typename V>
[[gnu::always_inline]] inline std::uint64_t PairBits64(const PairFilter<V>& pair, const unsigned char* text)
{
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < 64; part += V::Width)
        bits |= PairBits<V>(pair, text + part) << part;
    return bits;
}

// Bit i for an LF at text + i, for 64 bytes, V::Width at a time.
template <typename V>
[[gnu::always_inline]] inline std::uint64_t LineEndBits64(const unsigned char* text)
{
    const typename V::Vector lf = V::Splat('\n');
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < 64; part += V::Width)
        bits |= V::Bits(V::Equal(V::Load(text + part), lf)) << part;
    return bits;
}

#pragma GCC diagnostic pop
