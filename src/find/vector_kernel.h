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

// The literal's rare pair, each spelling splatted across a vector.
template <typename V>
struct PairFilter {
    typename V::Vector first_a, first_b, second_a, second_b;
    std::size_t first_at = 0, second_at = 0;
};

template <typename V>
[[gnu::always_inline]] inline void SplatPair(PairFilter<V>& pair, const CaselessSearch& literal)
{
    const auto& spellings = literal.rare_spellings;
    V::Splat(pair.first_a, spellings[0][0]);
    V::Splat(pair.first_b, spellings[0][1]);
    V::Splat(pair.second_a, spellings[1][0]);
    V::Splat(pair.second_b, spellings[1][1]);
    pair.first_at = literal.rare_at[0];
    pair.second_at = literal.rare_at[1];
}

// Where bytes equal either spelling.
template <typename V>
[[gnu::always_inline]] inline void EqualEither(typename V::Hits& out, const typename V::Vector& bytes,
    const typename V::Vector& one, const typename V::Vector& other)
{
    typename V::Hits hits_other;
    V::Equal(out, bytes, one);
    V::Equal(hits_other, bytes, other);
    V::Either(out, hits_other);
}

// Bit i when the pair stands as at text + i, for V::Width positions.
template <typename V>
[[gnu::always_inline]] inline std::uint64_t PairBits(const PairFilter<V>& pair, const unsigned char* text)
{
    typename V::Vector first, second;
    V::Load(first, text + pair.first_at);
    V::Load(second, text + pair.second_at);
    typename V::Hits hits, second_hits;
    EqualEither<V>(hits, first, pair.first_a, pair.first_b);
    EqualEither<V>(second_hits, second, pair.second_a, pair.second_b);
    V::Both(hits, second_hits);
    return V::Bits(hits);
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
    typename V::Vector lf, bytes;
    V::Splat(lf, '\n');
    typename V::Hits hits;
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < 64; part += V::Width) {
        V::Load(bytes, text + part);
        V::Equal(hits, bytes, lf);
        bits |= V::Bits(hits) << part;
    }
    return bits;
}
