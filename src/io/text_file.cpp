#include "io/text_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/error_code.h"
#include "io/host_errors.h"
#include "io/host_path.h"
#include "io/keyboard_break.h"

namespace {

constexpr unsigned char CarriageReturn = 0x0D;
constexpr unsigned char LineFeed = 0x0A;
constexpr unsigned char CtrlZ = 0x1A;

// Turbo-style codes for a file used in the wrong mode; the program itself
// never does that, but a caller's slip must not pass unnoticed.
constexpr std::uint16_t CodeFileNotOpenForInput = 104;
constexpr std::uint16_t CodeFileNotOpenForOutput = 105;

// The files open for writing, so that a stop can settle them.
constexpr std::size_t MaxWritingFiles = 4;
TextFile* writing_files[MaxWritingFiles] = {};

void RegisterWriting(TextFile& file)
{
    for (TextFile*& slot : writing_files) {
        if (slot == nullptr || slot == &file) {
            slot = &file;
            return;
        }
    }
}

void UnregisterWriting(TextFile& file)
{
    for (TextFile*& slot : writing_files) {
        if (slot == &file)
            slot = nullptr;
    }
}

HostPath HostPathOf(const TextFile& file)
{
    HostPath host_path = TranslateDosPath(file.path);
    if (file.has_host_name)
        AppendHostBytes(host_path, file.host_name);
    return host_path;
}

// Records the host's error for the file; error is taken before anything else
// can change errno.
void FailWithHostError(int error, const TextFile& file, FailedOperation operation)
{
    HostPath host_path = HostPathOf(file);
    SetErrorCode(CodeForHostError(error, host_path.bytes), operation);
}

int OpenHost(TextFile& file, int flags, FailedOperation operation)
{
    if (file.has_host_name && file.directory_handle >= 0) {
        char name[MaxTextLength + 1];
        std::memcpy(name, file.host_name.bytes, file.host_name.size());
        name[file.host_name.size()] = '\0';
        int handle;
        do
            handle = openat(file.directory_handle, name, flags | O_CLOEXEC, 0666);
        while (handle < 0 && errno == EINTR);
        if (handle < 0)
            FailWithHostError(errno, file, operation);
        return handle;
    }
    HostPath host_path = HostPathOf(file);
    if (!host_path.valid) {
        SetErrorCode(CodePathNotFound, operation);
        return -1;
    }
    int handle;
    do
        handle = open(host_path.bytes, flags | O_CLOEXEC, 0666);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        FailWithHostError(errno, file, operation);
    return handle;
}

void ResetBuffer(TextFile& file)
{
    file.position = 0;
    file.end = 0;
    file.at_end = false;
    file.line_end_count = 0;
}

void StartWriting(TextFile& file, int handle, off_t start)
{
    file.handle = handle;
    file.mode = FileMode::Writing;
    ResetBuffer(file);
    file.buffer_offset = start;
    file.whole_lines_end = start;
    RegisterWriting(file);
}

bool IsDiskFile(int handle)
{
    struct stat status;
    return fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
}

// Cuts a catalogue whose tail holds a Ctrl-Z at the first one, and returns
// the offset where writing starts. The rule reports no failure: when the
// tail cannot be read, writing starts at the end.
off_t ApplyCtrlZRule(TextFile& file)
{
    off_t size = lseek(file.handle, 0, SEEK_END);
    if (size <= 0)
        return size < 0 ? 0 : size;
    off_t tail_start =
        size > static_cast<off_t>(TextFileBufferSize) ? size - static_cast<off_t>(TextFileBufferSize) : 0;
    ssize_t count = pread(file.handle, file.buffer, static_cast<std::size_t>(size - tail_start), tail_start);
    for (ssize_t i = 0; i < count; ++i) {
        if (file.buffer[i] != CtrlZ)
            continue;
        off_t cut = tail_start + i;
        if (ftruncate(file.handle, cut) != 0)
            break;
        return lseek(file.handle, cut, SEEK_SET) < 0 ? size : cut;
    }
    return size;
}

// The offset just past the last line end at or before durable, the part of
// the file that really reached it.
off_t LastWholeLineEnd(const TextFile& file, off_t durable)
{
    off_t cut = file.whole_lines_end;
    for (std::size_t i = 0; i < file.line_end_count; ++i) {
        off_t line_end = file.buffer_offset + file.line_ends[i];
        if (line_end <= durable)
            cut = line_end;
    }
    return cut;
}

// After a write that reached the file only in part, the file keeps whole
// lines alone, so the next run never continues a fragment.
void CutBackToWholeLines(TextFile& file, off_t durable)
{
    off_t cut = LastWholeLineEnd(file, durable);
    if (!file.is_device && durable > cut) {
        int ignored;
        do
            ignored = ftruncate(file.handle, cut);
        while (ignored != 0 && errno == EINTR);
    }
    file.whole_lines_end = cut;
    file.buffer_offset = cut;
    ResetBuffer(file);
}

// Writes the first count buffered bytes. Returns how many reached the file,
// and sets the code when that is not all of them on a disk file.
std::size_t WriteBuffered(TextFile& file, std::size_t count)
{
    std::size_t written = 0;
    while (written < count) {
        if (file.is_console)
            ServePendingBreak();
        ssize_t result = write(file.handle, file.buffer + written, count - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0) {
            FailWithHostError(errno, file, OperationWrite);
            return written;
        }
        written += static_cast<std::size_t>(result);
        if (written < count && !file.is_device) {
            // A disk file that takes fewer bytes than it was given is full.
            SetErrorCode(CodeDiskFull, OperationWrite);
            return written;
        }
        if (result == 0 || file.is_device)
            return count; // a device that takes less is not an error
    }
    return written;
}

// Passes the whole buffer on; a partial failure cuts the file back.
bool Flush(TextFile& file)
{
    if (file.end == 0)
        return true;
    std::size_t written = WriteBuffered(file, file.end);
    if (written < file.end) {
        CutBackToWholeLines(file, file.buffer_offset + static_cast<off_t>(written));
        return false;
    }
    if (file.line_end_count > 0)
        file.whole_lines_end = file.buffer_offset + file.line_ends[file.line_end_count - 1];
    file.buffer_offset += static_cast<off_t>(file.end);
    ResetBuffer(file);
    return true;
}

// Refills the read buffer; false at the end of the file or on a failure.
bool Refill(TextFile& file)
{
    if (file.at_end)
        return false;
    ssize_t count;
    for (;;) {
        if (file.is_console)
            ServePendingBreak();
        count = read(file.handle, file.buffer, TextFileBufferSize);
        if (count >= 0 || errno != EINTR)
            break;
    }
    file.position = 0;
    file.end = 0;
    if (count < 0) {
        // A closed standard input is no input at all, like an empty pipe.
        if (!(file.is_console && errno == EBADF))
            FailWithHostError(errno, file, OperationRead);
        file.at_end = true;
        return false;
    }
    if (count == 0) {
        file.at_end = true;
        return false;
    }
    file.end = static_cast<std::size_t>(count);
    // A file (not the keyboard) that gives less than a block has no more to
    // give, which saves asking again only to hear so.
    if (file.end < TextFileBufferSize && !file.is_console)
        file.at_end = true;
    return true;
}

} // namespace

int PeekByte(TextFile& file)
{
    if (file.position == file.end && !Refill(file))
        return -1;
    return file.buffer[file.position];
}

namespace {

void AppendBytes(TextFile& file, std::string_view text)
{
    while (!text.empty()) {
        if (file.end == TextFileBufferSize && !Flush(file))
            return;
        std::size_t room = TextFileBufferSize - file.end;
        std::size_t taken = text.size() < room ? text.size() : room;
        std::memcpy(file.buffer + file.end, text.data(), taken);
        file.end += taken;
        text = Slice(text, taken);
    }
}

bool ReadyToWrite(TextFile& file)
{
    if (ErrorPending())
        return false;
    if (file.mode != FileMode::Writing) {
        SetErrorCode(CodeFileNotOpenForOutput, OperationWrite);
        return false;
    }
    return true;
}

} // namespace

void AssignFile(TextFile& file, std::string_view path)
{
    file.path = path;
    file.host_name = Text();
    file.has_host_name = false;
    file.mode = FileMode::Closed;
    file.handle = -1;
    file.directory_handle = -1;
    file.is_device = false;
    ResetBuffer(file);
}

void AssignFileInDirectory(TextFile& file, std::string_view directory, std::string_view host_name, int directory_handle)
{
    AssignFile(file, Join(directory, "\\"));
    file.host_name = host_name;
    file.has_host_name = true;
    file.directory_handle = directory_handle;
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
}

void CreateEmpty(TextFile& file)
{
    if (ErrorPending())
        return;
    int handle = OpenHost(file, O_WRONLY | O_CREAT | O_EXCL, OperationCreate);
    if (handle < 0)
        return;
    file.is_device = !IsDiskFile(handle);
    StartWriting(file, handle, 0);
}

void OpenForAppend(TextFile& file)
{
    if (ErrorPending())
        return;
    int handle = OpenHost(file, O_RDWR, OperationOpen);
    if (handle < 0)
        return;
    file.handle = handle;
    file.is_device = !IsDiskFile(handle);
    off_t start = file.is_device ? 0 : ApplyCtrlZRule(file);
    StartWriting(file, handle, start);
}

Text ReadLine(TextFile& file, std::size_t capacity)
{
    Text line;
    if (ErrorPending())
        return line;
    if (file.mode != FileMode::Reading) {
        SetErrorCode(CodeFileNotOpenForInput, OperationRead);
        return line;
    }
    if (capacity > MaxTextLength)
        capacity = MaxTextLength;
    int byte;
    while ((byte = PeekByte(file)) >= 0 && byte != CarriageReturn && byte != CtrlZ) {
        // Take the run of line bytes in the buffer at once.
        const unsigned char* start = file.buffer + file.position;
        std::size_t left = file.end - file.position;
        const void* stop = std::memchr(start, CarriageReturn, left);
        std::size_t run_end =
            stop != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - start) : left;
        if (const void* ctrl_z = std::memchr(start, CtrlZ, run_end))
            run_end = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - start);
        run_end += file.position;
        std::size_t room = capacity - line.size();
        std::size_t run = run_end - file.position;
        line.append(
            std::string_view(reinterpret_cast<const char*>(file.buffer) + file.position, run < room ? run : room));
        file.position = run_end;
    }
    // The Ctrl-Z stays unread, so every later line is empty too.
    if (byte == CarriageReturn) {
        ++file.position;
        if (PeekByte(file) == LineFeed)
            ++file.position;
    }
    return line;
}

void WriteText(TextFile& file, std::string_view text)
{
    if (!ReadyToWrite(file))
        return;
    AppendBytes(file, text);
    // The screen is passed on at the end of its statement, not of each piece.
    if (file.is_device && !file.is_console)
        Flush(file);
}

void WriteLine(TextFile& file)
{
    if (!ReadyToWrite(file))
        return;
    AppendBytes(file, file.is_console ? std::string_view("\n") : std::string_view("\r\n"));
    if (ErrorPending())
        return;
    file.line_ends[file.line_end_count++] = static_cast<std::uint8_t>(file.end);
    if (file.end == TextFileBufferSize || file.is_device)
        Flush(file);
}

void PassOnBuffer(TextFile& file)
{
    if (ReadyToWrite(file))
        Flush(file);
}

void CloseFile(TextFile& file)
{
    if (ErrorPending())
        return;
    if (file.mode == FileMode::Closed)
        return;
    if (file.mode == FileMode::Writing && !Flush(file))
        return; // the stop that follows settles the file
    UnregisterWriting(file);
    int result = close(file.handle);
    file.handle = -1;
    file.mode = FileMode::Closed;
    // After EINTR the descriptor is closed all the same on Linux.
    if (result != 0 && errno != EINTR)
        FailWithHostError(errno, file, OperationClose);
}

void SettleFilesOnStop()
{
    for (TextFile*& slot : writing_files) {
        if (slot == nullptr)
            continue;
        TextFile& file = *slot;
        slot = nullptr;
        if (file.is_console)
            continue;
        // Whole lines go out; a line cut short by the stop stays out.
        std::size_t whole = file.line_end_count > 0 ? file.line_ends[file.line_end_count - 1] : 0;
        std::size_t written = WriteBuffered(file, whole);
        off_t durable = file.buffer_offset + static_cast<off_t>(written);
        CutBackToWholeLines(file, durable);
        if (!file.is_device) {
            // An earlier buffer may have carried the start of the torn line.
            struct stat status;
            if (fstat(file.handle, &status) == 0 && status.st_size > file.whole_lines_end)
                static_cast<void>(ftruncate(file.handle, file.whole_lines_end));
        }
        close(file.handle);
        file.mode = FileMode::Closed;
    }
}
