/*
 * Passes over one long line piece by piece in bounded memory. StartLongLine comes first, then
 * TakeLongLine for each piece until it finds the LF or the text ends, then LongLineBlock once, as
 * it alters the bytes kept.
 */
#include "find/read/text_block.h"

#include <algorithm>
#include <cstring>

namespace mirvel {

LongLine StartLongLine(std::uint64_t offset)
{
    LongLine line;
    line.offset = offset;
    line.first.reserve(LongestLine + 2);
    return line;
}

std::size_t TakeLongLine(LongLine& line, std::string_view piece)
{
    const void* found = std::memchr(piece.data(), '\n', piece.size());
    std::size_t end =
        found == nullptr ? piece.size() : static_cast<std::size_t>(static_cast<const char*>(found) - piece.data());
    std::string_view bytes = piece.substr(0, end);
    std::size_t room = LongestLine + 1 - std::min(line.first.size(), LongestLine + 1);
    line.first.append(bytes.substr(0, room));
    std::size_t last_text = bytes.find_last_not_of('\r');
    // CRs alone leave text unchanged; a later byte that is not a CR counts them in, through taken.
    if (last_text != std::string_view::npos)
        line.text = line.taken + last_text + 1;
    line.taken += bytes.size();
    return found == nullptr ? std::string_view::npos : end;
}

TextBlock LongLineBlock(LongLine& line, bool text_ends)
{
    // taken leaves out the LF, so the next block starts one byte further on when there is one.
    const std::uint64_t next = line.offset + line.taken + (text_ends ? 0 : 1);
    if (line.text > LongestLine)
        return {.bytes = line.first, .offset = line.offset, .next = next, .end = BlockEnd::CutLine};
    // Its text lies among the first bytes: what follows it is its line end.
    line.first.resize(static_cast<std::size_t>(line.text));
    if (text_ends)
        return {.bytes = line.first, .offset = line.offset, .next = next, .end = BlockEnd::TextEnd};
    line.first.push_back('\n');
    return {.bytes = line.first, .offset = line.offset, .next = next, .end = BlockEnd::LineEnd};
}

} // namespace mirvel
