// Sixteen bytes at a time with the compiler's vector types (SSE2 on
// x86-64, NEON on ARM, plain code elsewhere): a comparison gives a mask,
// each lane all ones where it holds.
#pragma once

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

// Two words as the sixteen lanes, the first word's in the lower eight.
inline Bytes16 WordsAsBytes16(std::uint64_t low, std::uint64_t high)
{
    const std::uint64_t words[2] = {low, high};
    Bytes16 bytes;
    std::memcpy(&bytes, words, sizeof bytes);
    return bytes;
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
