// What the text file's own sources (text_file_*.cpp) share, and nothing
// else includes: where a disk file's writing starts, a host call's failure
// as the pending code, and the writer's steps that opening and closing take.
#pragma once

#include <cstdint>

#include "io/host_path.h"
#include "io/pending_error.h"
#include "io/text_file.h"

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

// A break or stop signal recorded before a host call is that call's failure.
bool Interrupted(FailedOperation operation);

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
void UnregisterWriting(TextFile& file);

// Passes the whole buffer on; a partial failure cuts the file back to its
// last whole line. False after a failure, which sets its code.
bool Flush(TextFile& file);

} // namespace text_file_internals
