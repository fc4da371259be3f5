#include "find/print/output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "find/read/find_failure.h"

namespace mirvel {

namespace {

// What a pipe holds when it cannot be asked.
constexpr std::size_t UsualPipeSize = 1 << 16;
// Smaller blocks would only add writes.
constexpr std::size_t LeastBlockSize = 1 << 12;

std::size_t BlockSizeFor(int handle)
{
    struct stat status;
    if (fstat(handle, &status) != 0 || !S_ISFIFO(status.st_mode))
        return OutputBlockSize;
    // Measured: blocks of the whole pipe beat halves and quarters of it,
    // and a pipe that holds a whole block takes fewer turns between us and
    // its reader than the usual 64 KiB (JSON Lines are twice the table's
    // bytes, so it gains most). Where the pipe cannot grow, its own size.
    // A pipe that its maker set smaller than usual is kept as it was set.
    int pipe_size = fcntl(handle, F_GETPIPE_SZ);
    if (pipe_size > 0 && static_cast<std::size_t>(pipe_size) >= UsualPipeSize &&
        static_cast<std::size_t>(pipe_size) < OutputBlockSize) {
        int grown = fcntl(handle, F_SETPIPE_SZ, static_cast<int>(OutputBlockSize));
        if (grown > 0)
            pipe_size = grown;
    }
    std::size_t size = pipe_size > 0 ? static_cast<std::size_t>(pipe_size) : UsualPipeSize;
    return std::clamp(size, LeastBlockSize, OutputBlockSize);
}

void WriteAll(int handle, const char* from, std::size_t size)
{
    while (size > 0) {
        ssize_t written = write(handle, from, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            StopFind("cannot write the output: " + std::string(std::strerror(written < 0 ? errno : EIO)));
        from += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

Output StandardOutput()
{
    Output output;
    output.block_size = BlockSizeFor(output.handle);
    output.buffer.reserve(output.block_size + (1 << 16));
    return output;
}

// Whole blocks go; the start of the next, less than a row, waits for the
// rest of it.
void FlushBlocks(Output& output)
{
    const std::size_t size = output.buffer.size();
    std::size_t done = 0;
    for (; size - done >= output.block_size; done += output.block_size)
        WriteAll(output.handle, output.buffer.data() + done, output.block_size);
    output.buffer.erase(0, done);
}

void FlushOutput(Output& output)
{
    WriteAll(output.handle, output.buffer.data(), output.buffer.size());
    output.buffer.clear();
}

} // namespace mirvel
