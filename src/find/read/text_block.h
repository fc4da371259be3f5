// What the catalogue reader hands the line scanner: a block of the text
// that ends at a line end, so that no line is ever stitched across two
// blocks. A line longer than the reader holds at once comes in a block of
// its own, its first bytes only, and the rest of it is passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvel {

// No entry or closing line comes near this; a longer line is kept only in
// its first LongestLine + 1 bytes, so that memory stays flat on any input.
inline constexpr std::size_t LongestLine = 64 * 1024;

enum class BlockEnd : std::uint8_t {
    LineEnd, // just after an LF (or empty)
    TextEnd, // the text's last block: what follows its last LF is the last line
    CutLine, // one line longer than LongestLine: its first LongestLine + 1 bytes
};

struct TextBlock {
    std::string_view bytes;
    std::uint64_t offset = 0; // where it begins in the text
    std::uint64_t next = 0;   // where the text goes on after it
    BlockEnd end = BlockEnd::LineEnd;
};

// A line longer than a block while it is passed over: its first bytes, and
// how long its text is without the CRs that end it.
struct LongLine {
    std::uint64_t offset = 0; // where it begins in the text
    std::string first;        // its first LongestLine + 1 bytes
    std::uint64_t taken = 0;  // its bytes so far
    std::uint64_t text = 0;   // up to its last byte so far that is not a CR
};

LongLine StartLongLine(std::uint64_t offset);

// Takes the next bytes of the line: where its LF stands in piece, or npos
// when the line goes on after piece.
std::size_t TakeLongLine(LongLine& line, std::string_view piece);

// The block that stands for the line once its end is known (text_ends:
// the text ends without an LF after it). A line that is no longer than
// LongestLine without the CRs at its end is handed whole, its line end
// shortened to one LF; a longer one is cut. The block's bytes are those of
// line, which must stay while the block is read.
TextBlock LongLineBlock(LongLine& line, bool text_ends);

} // namespace mirvel
