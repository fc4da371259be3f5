// Sixteen bytes at a time with the compiler's vector types (SSE2 on
// x86-64, NEON on ARM, plain code elsewhere): a comparison gives a mask,
// each lane all ones where it holds.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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

inline bool AnyLane(const Mask16& mask)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

inline bool AllLanes(const Mask16& mask) { return !AnyLane(~mask); }

// Printable ASCII, 0x20 to 0x7E: its own UTF-8.
inline Mask16 PrintableLanes(const Bytes16& bytes) { return (bytes >= 0x20) & (bytes < 0x7F); }
