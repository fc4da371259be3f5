// Naming and opening text files, and where a catalogue's writing starts:
// the two-step openings, the Ctrl-Z rule and the missing line end.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/host_errors.h"
#include "io/source_file.h"
#include "io/stop_signals.h"
#include "io/text_file_internals.h"
#include "text/ascii.h"

namespace mirvel {

using namespace text_file_internals;

namespace {

bool IsLinkToNothing(const char* path)
{
    struct stat link, target;
    return lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && stat(path, &target) != 0 && errno == ENOENT;
}

int OpenHost(TextFile& file, int flags, FailedOperation operation)
{
    if (Interrupted(operation))
        return -1;
    // A file the search found is opened the way its search says.
    if (file.source != nullptr)
        return mirvel::OpenSourceFile(file, operation);
    HostPath host_path = HostPathOf(file);
    if (!host_path.valid()) {
        // The host would fail such a name as a path it cannot find.
        SetErrorCode(CodePathNotFound, operation, 0, file.role, file.path.text, HostPathReason(host_path));
        return -1;
    }
    int handle = RetryInterrupted([&] { return openat(AT_FDCWD, host_path.bytes, flags | O_CLOEXEC, 0666); });
    if (handle < 0 && errno == EEXIST && IsLinkToNothing(host_path.bytes)) {
        // Creating through a link whose target is missing finds "a file"
        // there; the message says what is there instead.
        SetErrorCode(CodeFileExists, operation, 0, file.role, host_path.bytes,
            "it is a symbolic link to nothing (its target does not exist); nothing written");
        return -1;
    }
    if (handle < 0)
        FailWithHostError(errno, file, operation);
    return handle;
}

// Learns whether the open file is a disk file. A failure is the open's: a
// disk file taken for a device would be written without its rules.
bool LearnDeviceFlag(TextFile& file, int handle)
{
    struct stat status;
    if (fstat(handle, &status) != 0) {
        FailWithHostError(errno, file, OperationDeviceInformation);
        return false;
    }
    file.is_device = !S_ISREG(status.st_mode);
    return true;
}

// The file's size, or -1 after a failure, which is recorded.
std::int64_t EndOffset(TextFile& file, int handle)
{
    off_t size = lseek(handle, 0, SEEK_END);
    if (size < 0)
        FailWithHostError(errno, file, OperationSeek);
    return size;
}

// The byte before offset in a disk file; tail holds count bytes read from
// tail_start. -1 at the file's start or when the byte cannot be read.
int ByteBefore(TextFile& file, int handle, std::int64_t offset, std::int64_t tail_start, ssize_t count)
{
    if (offset <= 0)
        return -1;
    if (offset > tail_start && offset <= tail_start + count)
        return file.buffer[offset - 1 - tail_start];
    unsigned char byte;
    return RetryInterrupted([&] { return pread(handle, &byte, 1, offset - 1); }) == 1 ? byte : -1;
}

// Cuts a catalogue whose tail holds a Ctrl-Z at the first one, and returns
// where writing starts (offset -1 when the end cannot be found). The tail
// read reports no failure: when the tail cannot be read, writing starts at
// the end, and nothing is known of the byte before it.
WritingStart ApplyCtrlZRule(TextFile& file, int handle)
{
    std::int64_t size = EndOffset(file, handle);
    if (size <= 0)
        return {size, -1};
    constexpr auto TailSize = static_cast<std::int64_t>(TextFileBufferSize);
    std::int64_t tail_start = size > TailSize ? size - TailSize : 0;
    ssize_t count = RetryInterrupted(
        [&] { return pread(handle, file.buffer, static_cast<std::size_t>(size - tail_start), tail_start); });
    if (count < 0)
        return {size, -1};
    for (ssize_t i = 0; i < count; ++i) {
        if (file.buffer[i] != CtrlZ)
            continue;
        std::int64_t cut = tail_start + i;
        // The file is open for appending, so the next write lands at the cut.
        if (RetryInterrupted([&] { return ftruncate(handle, cut); }) == 0)
            return {cut, ByteBefore(file, handle, cut, tail_start, count)};
        break;
    }
    return {size, ByteBefore(file, handle, size, tail_start, count)};
}

// Where writing starts in a file this run created, which another run may
// have written to meanwhile (offset -1 when the end cannot be found).
WritingStart EndOfCreated(TextFile& file, int handle)
{
    std::int64_t size = EndOffset(file, handle);
    if (size <= 0)
        return {size, -1};
    return {size, ByteBefore(file, handle, size, size, 0)};
}

// Opens the file for writing with flags, every write landing at its end;
// -1 after a failure, which is recorded and leaves no handle behind.
int OpenForWriting(TextFile& file, int flags, FailedOperation operation)
{
    if (ErrorPending())
        return -1;
    int handle = OpenHost(file, flags | O_APPEND, operation);
    if (handle >= 0 && !LearnDeviceFlag(file, handle)) {
        close(handle);
        return -1;
    }
    return handle;
}

// A handle opened for writing whose start is not known yet. It is not
// registered for a stop: with no start known, settling the file could only
// cut what is already in it. A failed open (handle -1) holds nothing.
void HoldUnstarted(TextFile& file, int handle)
{
    if (handle < 0)
        return;
    file.handle = handle;
    file.mode = FileMode::WritingNotStarted;
    ResetBuffer(file);
}

// Writing starts at start; where it could not be learnt (offset < 0, its
// code pending), the file is closed again.
void StartOrClose(TextFile& file, WritingStart start)
{
    if (start.offset < 0) {
        close(file.handle);
        file.handle = -1;
        file.mode = FileMode::Closed;
        return;
    }
    StartWriting(file, file.handle, start);
}

} // namespace

void AssignFile(TextFile& file, const PathText& path, const char* role)
{
    file.path = path;
    file.host_name = Text();
    file.role = role;
    file.mode = FileMode::Closed;
    file.handle = -1;
    file.source = nullptr;
    file.is_device = false;
    file.is_console = false;
    ResetBuffer(file);
}

void AssignFileInDirectory(TextFile& file, const PathText& directory, std::string_view host_name,
    const mirvel::SourceFile* source, const char* role)
{
    AssignFile(file, directory, role);
    file.path.append("\\");
    file.host_name = host_name;
    file.source = source;
}

void AttachConsoleStream(TextFile& file, int handle, FileMode mode, const char* role)
{
    AssignFile(file, "CON", role);
    file.handle = handle;
    file.mode = mode;
    file.is_device = true;
    file.is_console = true;
    if (mode == FileMode::Writing)
        RegisterWriting(file);
}

void OpenForReading(TextFile& file)
{
    if (ErrorPending())
        return;
    int handle = OpenHost(file, O_RDONLY, OperationOpen);
    if (handle < 0)
        return;
    file.handle = handle;
    file.mode = FileMode::Reading;
    // The device flag only matters for writing; reading never asks for it.
    file.is_device = false;
    ResetBuffer(file);
    file.at_start = true;
}

void CreateEmpty(TextFile& file)
{
    int handle = OpenForWriting(file, O_WRONLY | O_CREAT | O_EXCL, OperationCreate);
    if (handle >= 0)
        StartWriting(file, handle, WritingStart());
}

void CreateEmptyUnstarted(TextFile& file)
{
    // The file may hold another program's lines already by the time this
    // run's writing starts; it is opened for reading too, to learn whether
    // they end in a line end.
    HoldUnstarted(file, OpenForWriting(file, O_RDWR | O_CREAT | O_EXCL, OperationCreate));
}

void StartAtEnd(TextFile& file)
{
    if (ErrorPending() || file.mode != FileMode::WritingNotStarted)
        return;
    StartOrClose(file, file.is_device ? WritingStart() : EndOfCreated(file, file.handle));
}

void OpenForAppend(TextFile& file)
{
    OpenForAppendUnstarted(file);
    StartAppending(file);
}

void OpenForAppendUnstarted(TextFile& file) { HoldUnstarted(file, OpenForWriting(file, O_RDWR, OperationOpen)); }

void StartAppending(TextFile& file)
{
    if (ErrorPending() || file.mode != FileMode::WritingNotStarted)
        return;
    StartOrClose(file, file.is_device ? WritingStart() : ApplyCtrlZRule(file, file.handle));
}

} // namespace mirvel
