// Writing a text file through its 128-byte buffer: the ledger of the line
// ends the buffer holds, the cut back to the last whole line after a write
// that failed half way, the closing, and the settling of every file at a
// stop.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "io/host_errors.h"
#include "io/source_file.h"
#include "io/stop_signals.h"
#include "io/text_file_internals.h"
#include "text/line_bytes.h"

namespace mirvel {

using namespace text_file_internals;

namespace {

// A Turbo-style code for a file used in the wrong mode; the program itself
// never does that, but a caller's slip must not pass unnoticed.
constexpr std::uint16_t CodeFileNotOpenForOutput = 105;

// The files open for writing, the screen among them, so that a stop can
// settle them.
constexpr std::size_t MaxWritingFiles = 4;
TextFile* writing_files[MaxWritingFiles] = {};

// The line end that the text before a run's first byte lacks: a run killed
// half way, a power cut or a hand edit can leave a fragment there, and the
// run's first line must not run on from it.
std::string_view MissingLineEnd(int last_byte)
{
    if (last_byte < 0 || last_byte == LineFeed)
        return {};
    return last_byte == CarriageReturn ? std::string_view("\n") : std::string_view("\r\n");
}

// The offset just past the last line end at or before durable, the part of
// the file that really reached it.
std::int64_t LastWholeLineEnd(const TextFile& file, std::int64_t durable)
{
    std::int64_t cut = file.whole_lines_end;
    for (std::size_t i = 0; i < file.line_end_count; ++i) {
        std::int64_t line_end = file.buffer_offset + file.line_ends[i];
        if (line_end <= durable)
            cut = line_end;
    }
    return cut;
}

// After a write that reached the file only in part, the file keeps whole
// lines alone, so the next run never continues a fragment.
void CutBackToWholeLines(TextFile& file, std::int64_t durable)
{
    std::int64_t cut = LastWholeLineEnd(file, durable);
    if (!file.is_device && durable > cut)
        RetryAlways([&] { return ftruncate(file.handle, cut); });
    file.whole_lines_end = cut;
    file.buffer_offset = cut;
    ResetBuffer(file);
}

// Writes the first count buffered bytes. Returns how many reached the file,
// and sets the code when that is not all of them on a disk file. At a stop
// (stopping) nothing recorded may keep the bytes back.
std::size_t WriteBuffered(TextFile& file, std::size_t count, bool stopping = false)
{
    std::size_t written = 0;
    while (written < count) {
        if (!stopping && Interrupted(OperationWrite))
            return written;
        ssize_t result = write(file.handle, file.buffer + written, count - written);
        if (result < 0 && errno == EINTR && (stopping || InterruptionCode() == 0))
            continue;
        if (result < 0) {
            if (!stopping)
                FailWithHostError(errno, file, OperationWrite);
            return written;
        }
        written += static_cast<std::size_t>(result);
        if (written < count && !file.is_device) {
            // A disk file that takes fewer bytes than it was given is full.
            if (!stopping)
                SetErrorCode(CodeDiskFull, OperationWrite, 0, file.role, HostPathOf(file).bytes, "disk full");
            return written;
        }
        if (result == 0 || file.is_device)
            return count; // a device that takes less is not an error
    }
    return written;
}

// Passes the whole buffer on; a partial failure cuts the file back to its
// last whole line. False after a failure, which sets its code.
bool Flush(TextFile& file)
{
    if (file.end == 0)
        return true;
    std::size_t written = WriteBuffered(file, file.end);
    if (written < file.end) {
        CutBackToWholeLines(file, file.buffer_offset + static_cast<std::int64_t>(written));
        return false;
    }
    if (file.line_end_count > 0)
        file.whole_lines_end = file.buffer_offset + file.line_ends[file.line_end_count - 1];
    file.buffer_offset += static_cast<std::int64_t>(file.end);
    ResetBuffer(file);
    return true;
}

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

void UnregisterWriting(TextFile& file)
{
    for (TextFile*& slot : writing_files) {
        if (slot == &file)
            slot = nullptr;
    }
}

} // namespace

namespace text_file_internals {

void RegisterWriting(TextFile& file)
{
    for (TextFile*& slot : writing_files) {
        if (slot == nullptr || slot == &file) {
            slot = &file;
            return;
        }
    }
}

void StartWriting(TextFile& file, int handle, WritingStart start)
{
    file.handle = handle;
    file.mode = FileMode::Writing;
    ResetBuffer(file);
    file.buffer_offset = start.offset;
    file.whole_lines_end = start.offset;
    // The mended line end is this run's own: it is no whole line of the
    // run's, so a stop before the first one cuts it away with the rest.
    std::string_view missing = file.is_device ? std::string_view() : MissingLineEnd(start.last_byte);
    if (!missing.empty())
        std::memcpy(file.buffer, missing.data(), missing.size());
    file.end = missing.size();
    RegisterWriting(file);
}

} // namespace text_file_internals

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
    int result = file.source != nullptr ? mirvel::CloseSourceFile(file) : close(file.handle);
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
        if (file.is_console) {
            // The screen shows all it was given, a prompt without its line end too.
            WriteBuffered(file, file.end, true);
            file.end = 0;
            continue;
        }
        // Whole lines go out; a line cut short by the stop stays out.
        std::size_t whole = file.line_end_count > 0 ? file.line_ends[file.line_end_count - 1] : 0;
        std::size_t written = WriteBuffered(file, whole, true);
        CutBackToWholeLines(file, file.buffer_offset + static_cast<std::int64_t>(written));
        if (!file.is_device) {
            // An earlier buffer may have carried the start of the torn line.
            struct stat status;
            if (fstat(file.handle, &status) == 0 && status.st_size > file.whole_lines_end)
                RetryAlways([&] { return ftruncate(file.handle, file.whole_lines_end); });
        }
        close(file.handle);
        file.mode = FileMode::Closed;
    }
}

} // namespace mirvel
