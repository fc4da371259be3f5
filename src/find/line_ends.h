// The LFs of a block, in order, found 64 bytes at a time: on lines of a
// hundred bytes that is quicker than a search from each line's start. The
// line scanner is compiled once for SSE2 and once for AVX-512 and takes the
// widest the processor has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The same for 64 bytes, sixteen at a time (SSE2, which every x86-64 has).
inline std::uint64_t LineEndBits(std::string_view block, std::size_t at)
{
#if defined(__x86_64__)
    if (block.size() - at >= 64) {
        const __m128i lf = _mm_set1_epi8('\n');
        std::uint64_t bits = 0;
        for (int part = 0; part < 4; ++part) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + at + 16 * part));
            auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
            bits |= std::uint64_t {found} << (16 * part);
        }
        return bits;
    }
#endif
    return LineEndBitsOfTail(block, at);
}

#if defined(__x86_64__)
// The same, 64 bytes at once, where the processor has AVX-512BW.
__attribute__((target("avx512bw"))) inline std::uint64_t LineEndBitsAvx512(std::string_view block, std::size_t at)
{
    if (block.size() - at >= 64)
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(block.data() + at), _mm512_set1_epi8('\n'));
    return LineEndBitsOfTail(block, at);
}
#endif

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
