// What the text file's own sources (text_file_*.cpp) share, and nothing
// else includes: where a disk file's writing starts, a host call's failure
// as the pending code, and the writer's steps that the openings take.
#pragma once

#include <cstdint>

#include "io/host_path.h"
#include "io/pending_error.h"
#include "io/stop_signals.h"
#include "io/text_file.h"

namespace mirvel {

namespace text_file_internals {

// Where this run's writing starts in a disk file, and the byte just before
// it: -1 when the file is empty there or that byte could not be read.
struct WritingStart {
    std::int64_t offset = 0;
    int last_byte = -1;
};

// The host path of the file: its DOS path translated, and the host name
// appended as it is.
HostPath HostPathOf(const TextFile& file);

// Records the host's error for the file; error is taken before anything else
// can change errno. A call interrupted for a break or a stop signal fails
// with that, not with an error of its own.
void FailWithHostError(int error, const TextFile& file, FailedOperation operation);

// A break or stop signal recorded before a host call is that call's
// failure. Asked before every read and write, so it is built in where asked.
inline bool Interrupted(FailedOperation operation)
{
    std::uint16_t code = InterruptionCode();
    if (code != 0)
        SetErrorCode(code, operation);
    return code != 0;
}

// The buffer holds nothing, and no line end.
inline void ResetBuffer(TextFile& file)
{
    file.position = 0;
    file.end = 0;
    file.at_end = false;
    file.line_end_count = 0;
}

// The file is open for writing on handle from start on, and a stop settles
// it. The line end that the text before start lacks is the first byte it is
// given.
void StartWriting(TextFile& file, int handle, WritingStart start);

// A file open for writing is kept for a stop to settle until it is closed.
void RegisterWriting(TextFile& file);

} // namespace text_file_internals

} // namespace mirvel
