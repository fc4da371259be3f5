/*
 * Both public calls drain the buffer through one helper, which stops the program on a short write.
 */
#include "find/output.h"

#include <cerrno>
#include <cstring>

#include "find/find_failure.h"

namespace {

void Write(Output& output)
{
    if (!output.buffer.empty() &&
        std::fwrite(output.buffer.data(), 1, output.buffer.size(), output.stream) != output.buffer.size())
        StopFind("cannot write the output: " + std::string(std::strerror(errno)));
    output.buffer.clear();
}

} // namespace

void FlushWhenFull(Output& output)
{
    // At 262143 bytes the text still waits; at 262144 all of it goes.
    if (output.buffer.size() >= OutputBlockSize)
        Write(output);
}

void FlushOutput(Output& output)
{
    Write(output);
    // fwrite may only have filled the stream's own buffer, so a full disk can first show here.
    if (std::fflush(output.stream) != 0 || std::ferror(output.stream))
        StopFind("cannot write the output: " + std::string(std::strerror(errno)));
}
