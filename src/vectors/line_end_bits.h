// The line ends of a text, 64 bytes at a time, by the byte vectors of
// byte_vectors.h: the line scanner's inner loop, written once for every
// path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vectors/byte_vectors.h"

namespace mirvel {

// Bit i for an LF at text + i, for 64 bytes, V::Width at a time.
template <ByteVector V>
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

} // namespace mirvel
