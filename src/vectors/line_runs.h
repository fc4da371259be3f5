// The run of bytes a source line is mostly made of, found many bytes at a
// time: mirvel's line reader takes a line a run at a time. Written once
// over the byte vectors of byte_vectors.h; the line reader calls the build
// for the chosen path (vector_kernels.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vectors/byte_vectors.h"

namespace mirvel {

// The bytes that end a source line: CR, LF, and Ctrl-Z, which ends the text.
constexpr bool EndsSourceLine(unsigned char byte) { return byte == 0x0D || byte == 0x0A || byte == 0x1A; }

// The length of the run at the start of bytes (at most count) that holds no
// line end and, when ascii_only, no byte beyond ASCII. The vectors look for
// a byte below a blank (where the line ends hide) or beyond ASCII; only a
// vector that holds one is looked at byte by byte. The bytes that do not
// fill a vector go eight at a time, then one at a time.
template <ByteVector V, bool ascii_only>
struct LineRunKernel {
    static bool Stops(unsigned char byte) { return EndsSourceLine(byte) || (ascii_only && byte >= 0x80); }

    // The run from run on, V's vectors while they fit.
    template <ByteVector By>
    [[gnu::always_inline]] static bool RunBy(const unsigned char* bytes, std::size_t count, std::size_t& run)
    {
        typename By::Vector blanks, block;
        By::Splat(blanks, ' ');
        typename By::Hits suspects, beyond;
        for (; run + By::Width <= count; run += By::Width) {
            By::Load(block, bytes + run);
            By::MayBelow(suspects, block, blanks);
            if constexpr (ascii_only) {
                By::HighLanes(beyond, block);
                By::Either(suspects, beyond);
            }
            if (!By::Any(suspects))
                continue;
            for (std::uint64_t bits = By::Bits(suspects); bits != 0; bits &= bits - 1) {
                auto at = static_cast<std::size_t>(__builtin_ctzll(bits));
                if (Stops(bytes[run + at])) {
                    run += at;
                    return true;
                }
            }
        }
        return false;
    }

    [[gnu::always_inline]] static std::size_t Run(const unsigned char* bytes, std::size_t count)
    {
        std::size_t run = 0;
        if (RunBy<V>(bytes, count, run))
            return run;
        if constexpr (V::Width > WordBytes::Width) {
            if (RunBy<WordBytes>(bytes, count, run))
                return run;
        }
        while (run < count && !Stops(bytes[run]))
            ++run;
        return run;
    }
};

template <ByteVector V>
using LineRunWithoutEnd = LineRunKernel<V, false>;
template <ByteVector V>
using AsciiLineRunWithoutEnd = LineRunKernel<V, true>;

} // namespace mirvel
