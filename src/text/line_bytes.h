// The bytes of a source line as the reader sees them: which end a line,
// and the runs of bytes a line is mostly made of, found many bytes at a
// time (the kernels of line_runs.h). Pure functions on bytes; the text
// file's reader takes a line a run at a time through them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/ascii.h"
#include "vectors/line_runs.h"
#include "vectors/vector_kernels.h"

namespace mirvel {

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

static_assert(
    [] {
        for (std::size_t byte = 0; byte < LineByteClasses.size(); ++byte) {
            if ((LineByteClasses[byte] == LineByteClass::LineEnd) != EndsSourceLine(static_cast<unsigned char>(byte)))
                return false;
        }
        return true;
    }(),
    "the kernels stop at the line ends the reader knows");

// byte is taken as unsigned char, so a byte read as char or int alike.
constexpr LineByteClass ClassOfLineByte(int byte) { return LineByteClasses[static_cast<unsigned char>(byte)]; }

// The length of the run at the start of bytes (at most count) that holds no
// line end: a line is mostly such a run, found by the quickest vectors the
// processor has.
inline std::size_t LineRunLength(const unsigned char* bytes, std::size_t count)
{
    return vector_kernels.line_run_length(bytes, count);
}

// The length of the run at the start of bytes (at most count) that holds no
// line end and no byte beyond ASCII.
inline std::size_t AsciiLineRunLength(const unsigned char* bytes, std::size_t count)
{
    return vector_kernels.ascii_line_run_length(bytes, count);
}

} // namespace mirvel
