// Where answers go: standard output, collected and passed on in blocks
// that suit it (output.cpp asks the host what it is, and writes there). A
// failed write stops the program with status 2.
#pragma once

#include <cstddef>
#include <string>

namespace mirvel {

// How much is collected before it is passed on to a file or a terminal:
// large writes are few.
inline constexpr std::size_t OutputBlockSize = 1 << 18;

struct Output {
    int handle = 1;
    // How much is collected before it is passed on.
    std::size_t block_size = OutputBlockSize;
    std::string buffer;
    // Where several catalogues are asked, each answer names its own: in a
    // column first, in the table as wide as this (0: one catalogue, no
    // column).
    std::size_t catalogue_width = 0;
};

// Standard output, its blocks sized for what it is. Into a pipe a block is
// no larger than the pipe holds: the write then returns as soon as the
// pipe has taken it, and the next block is made while the reader reads
// this one.
Output StandardOutput();

// A row is written straight into the buffer: room for it at the end, at
// least as much as the row can take (the room's bytes are set, so what
// looks past a field reads only the row's own), then EndRow at where the
// row ends keeps what was written.
inline char* BeginRow(Output& output, std::size_t room)
{
    std::size_t at = output.buffer.size();
    output.buffer.resize(at + room);
    return output.buffer.data() + at;
}

inline void EndRow(Output& output, const char* end)
{
    output.buffer.resize(static_cast<std::size_t>(end - output.buffer.data()));
}

// Passes the buffer on once it is large; what waits stays small however
// much matches.
void FlushBlocks(Output& output);
inline void FlushWhenFull(Output& output)
{
    if (output.buffer.size() >= output.block_size)
        FlushBlocks(output);
}

// Passes on everything.
void FlushOutput(Output& output);

} // namespace mirvel
