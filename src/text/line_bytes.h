// The bytes of a source line as the reader sees them: which end a line,
// and the runs of bytes a line is mostly made of, found many bytes at a
// time. Pure functions on bytes; the text file's reader takes a line a run
// at a time through them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/ascii.h"

inline constexpr unsigned char CarriageReturn = 0x0D;
inline constexpr unsigned char LineFeed = 0x0A;

// What a byte is to a source line: one that ends it (CR, LF, and Ctrl-Z,
// which ends the text), ASCII, or beyond ASCII.
enum class LineByteClass : std::uint8_t { Ascii, LineEnd, BeyondAscii };

inline constexpr std::array<LineByteClass, 256> LineByteClasses = [] {
    std::array<LineByteClass, 256> classes {};
    for (std::size_t byte = 0x80; byte < classes.size(); ++byte)
        classes[byte] = LineByteClass::BeyondAscii;
    classes[CarriageReturn] = classes[LineFeed] = classes[static_cast<unsigned char>(CtrlZ)] = LineByteClass::LineEnd;
    return classes;
}();

// byte is taken as unsigned char, so a byte read as char or int alike.
constexpr LineByteClass ClassOfLineByte(int byte) { return LineByteClasses[static_cast<unsigned char>(byte)]; }

namespace line_bytes_detail {

// The length of the run at the start of bytes (at most count) that holds no
// line end and, when ascii_only, no byte beyond ASCII. A line is mostly
// such a run, so it is searched many bytes at a time for a byte below a
// blank (where the line ends hide) or beyond ASCII, and only a block that
// holds one is looked at byte by byte. It is the reader's inner loop, so
// it is built into the loop that calls it rather than called.
template <bool ascii_only>
[[gnu::always_inline]] inline std::size_t RunLength(const unsigned char* bytes, std::size_t count)
{
    constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080, Blanks = Ones * ' ';
    auto stops = [](unsigned char byte) {
        return ascii_only ? ClassOfLineByte(byte) != LineByteClass::Ascii
                          : ClassOfLineByte(byte) == LineByteClass::LineEnd;
    };
    std::size_t run = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time. Taken as signed, a byte beyond ASCII is
    // below a blank too; a byte moved by 0x80 compares as unsigned.
    const __m128i below_limit = _mm_set1_epi8(static_cast<char>(ascii_only ? ' ' : ' ' - 0x80));
    const __m128i shift = _mm_set1_epi8(static_cast<char>(ascii_only ? 0 : 0x80));
    for (; run + sizeof(__m128i) <= count; run += sizeof(__m128i)) {
        __m128i block = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + run)), shift);
        auto suspects = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, below_limit)));
        for (; suspects != 0; suspects &= suspects - 1) {
            auto at = static_cast<std::size_t>(__builtin_ctz(suspects));
            if (stops(bytes[run + at]))
                return run + at;
        }
    }
#endif
    for (; run + sizeof(std::uint64_t) <= count; run += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes + run, sizeof word);
        // A byte below a blank borrows, and sets its high bit.
        std::uint64_t suspects = ascii_only ? ((word - Blanks) | word) & Highs : (word - Blanks) & ~word & Highs;
        if (suspects == 0)
            continue;
        for (std::size_t i = 0; i < sizeof word; ++i) {
            if (stops(bytes[run + i]))
                return run + i;
        }
    }
    while (run < count && !stops(bytes[run]))
        ++run;
    return run;
}

} // namespace line_bytes_detail

// The length of the run at the start of bytes (at most count) that holds no
// line end.
[[gnu::always_inline]] inline std::size_t LineRunLength(const unsigned char* bytes, std::size_t count)
{
    return line_bytes_detail::RunLength<false>(bytes, count);
}

// The length of the run at the start of bytes (at most count) that holds no
// line end and no byte beyond ASCII.
[[gnu::always_inline]] inline std::size_t AsciiLineRunLength(const unsigned char* bytes, std::size_t count)
{
    return line_bytes_detail::RunLength<true>(bytes, count);
}
