// Where a literal may begin, 64 positions of a block at a time: its two
// rarest bytes (either spelling) at their distance, the caseless search's
// own candidate filter. The line scanner takes these bits from the same
// bytes in which it finds the line ends, so that the text is passed once;
// a line with a candidate is then searched in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "find/caseless_search.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using RarePairBitsOf = std::uint64_t (*)(const CaselessSearch& literal, std::string_view block, std::size_t at);

// True when the bytes looked at for positions at to at + 63 lie in block;
// where they do not, every position is a candidate.
inline bool RarePairFits(const CaselessSearch& literal, std::string_view block, std::size_t at)
{
    std::size_t reach = literal.rare_at[0] > literal.rare_at[1] ? literal.rare_at[0] : literal.rare_at[1];
    return block.size() >= 64 + reach && at <= block.size() - 64 - reach;
}

#if defined(__x86_64__)
// Bit i when the literal's rarest bytes stand as at at + i (SSE2).
inline std::uint64_t RarePairBits(const CaselessSearch& literal, std::string_view block, std::size_t at)
{
    if (!RarePairFits(literal, block, at))
        return ~std::uint64_t {0};
    const auto& spellings = literal.rare_spellings;
    const __m128i first_a = _mm_set1_epi8(static_cast<char>(spellings[0][0]));
    const __m128i first_b = _mm_set1_epi8(static_cast<char>(spellings[0][1]));
    const __m128i second_a = _mm_set1_epi8(static_cast<char>(spellings[1][0]));
    const __m128i second_b = _mm_set1_epi8(static_cast<char>(spellings[1][1]));
    const char* first_bytes = block.data() + at + literal.rare_at[0];
    const char* second_bytes = block.data() + at + literal.rare_at[1];
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_bytes + 16 * part));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second_bytes + 16 * part));
        __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(first, first_a), _mm_cmpeq_epi8(first, first_b)),
            _mm_or_si128(_mm_cmpeq_epi8(second, second_a), _mm_cmpeq_epi8(second, second_b)));
        bits |= std::uint64_t {static_cast<std::uint32_t>(_mm_movemask_epi8(hit))} << (16 * part);
    }
    return bits;
}

// The same, all 64 at once, where the processor has AVX-512BW.
__attribute__((target("avx512bw"))) inline std::uint64_t RarePairBitsAvx512(
    const CaselessSearch& literal, std::string_view block, std::size_t at)
{
    if (!RarePairFits(literal, block, at))
        return ~std::uint64_t {0};
    const auto& spellings = literal.rare_spellings;
    __m512i first = _mm512_loadu_si512(block.data() + at + literal.rare_at[0]);
    __m512i second = _mm512_loadu_si512(block.data() + at + literal.rare_at[1]);
    return (_mm512_cmpeq_epi8_mask(first, _mm512_set1_epi8(static_cast<char>(spellings[0][0]))) |
               _mm512_cmpeq_epi8_mask(first, _mm512_set1_epi8(static_cast<char>(spellings[0][1])))) &
        (_mm512_cmpeq_epi8_mask(second, _mm512_set1_epi8(static_cast<char>(spellings[1][0]))) |
            _mm512_cmpeq_epi8_mask(second, _mm512_set1_epi8(static_cast<char>(spellings[1][1]))));
}
#else
// Elsewhere every position is a candidate: each line is searched.
inline std::uint64_t RarePairBits(const CaselessSearch&, std::string_view, std::size_t) { return ~std::uint64_t {0}; }
#endif
