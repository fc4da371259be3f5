// Sixteen bytes at a time with the compiler's vector types (SSE2 on
// x86-64, NEON on ARM, plain code elsewhere): a comparison gives a mask,
// each lane all ones where it holds. The printers look at fields of a few
// to eighty bytes: these are built into their loops, in the baseline's
// instructions, where a call through the dispatch would cost more than a
// wider vector saves.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vectors/byte_vectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirvel {

using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Mask16 = signed char __attribute__((vector_size(16)));

inline Bytes16 LoadBytes16(const char* from)
{
    Bytes16 bytes;
    std::memcpy(&bytes, from, sizeof bytes);
    return bytes;
}

using Words2 = std::uint64_t __attribute__((vector_size(16)));

// Two words as the sixteen lanes, the first word's in the lower eight: put
// together in registers (through memory, the sixteen bytes would be read
// before the two stores that wrote them had finished).
inline Bytes16 WordsAsBytes16(std::uint64_t low, std::uint64_t high)
{
    const Words2 words = {low, high};
    return std::bit_cast<Bytes16>(words);
}

// Bit i set where lane i of the mask is.
inline std::uint32_t LaneBits(const Mask16& mask)
{
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(mask)));
#else
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    // Each half's lane bits as the words' (the lanes in memory order, as
    // the words hold them on a little-endian machine).
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::uint32_t>(
            WordBytes::Bits(halves[0] & WordBytes::High) | WordBytes::Bits(halves[1] & WordBytes::High) << 8);
    } else {
        std::uint32_t bits = 0;
        for (int lane = 0; lane < 16; ++lane)
            bits |= (mask[lane] != 0 ? 1u : 0u) << lane;
        return bits;
    }
#endif
}

inline bool AnyLane(const Mask16& mask) { return LaneBits(mask) != 0; }

inline bool AllLanes(const Mask16& mask) { return LaneBits(mask) == 0xFFFF; }

// Printable ASCII, 0x20 to 0x7E: its own UTF-8.
inline Mask16 PrintableLanes(const Bytes16& bytes) { return (bytes >= 0x20) & (bytes < 0x7F); }

} // namespace mirvel
