#include "io/text_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "io/host_errors.h"
#include "io/host_path.h"
#include "io/pending_error.h"
#include "io/stop_signals.h"
#include "text/ascii.h"
#include "text/cp437.h"

namespace {

constexpr unsigned char CarriageReturn = 0x0D;
constexpr unsigned char LineFeed = 0x0A;

// Turbo-style codes for a file used in the wrong mode; the program itself
// never does that, but a caller's slip must not pass unnoticed.
constexpr std::uint16_t CodeFileNotOpenForInput = 104;
constexpr std::uint16_t CodeFileNotOpenForOutput = 105;

// The files open for writing, the screen among them, so that a stop can
// settle them.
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
    if (!file.host_name.empty())
        AppendHostBytes(host_path, file.host_name);
    return host_path;
}

// Records the host's error for the file; error is taken before anything else
// can change errno. A call interrupted for a break or a stop signal fails
// with that, not with an error of its own.
void FailWithHostError(int error, const TextFile& file, FailedOperation operation)
{
    if (error == EINTR && InterruptionCode() != 0) {
        SetErrorCode(InterruptionCode(), operation);
        return;
    }
    HostPath host_path = HostPathOf(file);
    SetErrorCode(CodeForHostError(error, host_path.bytes), operation, error, file.subject, host_path.bytes);
}

// A break or stop signal recorded before a host call is that call's failure.
bool Interrupted(FailedOperation operation)
{
    std::uint16_t code = InterruptionCode();
    if (code != 0)
        SetErrorCode(code, operation);
    return code != 0;
}

int OpenHost(TextFile& file, int flags, FailedOperation operation)
{
    if (Interrupted(operation))
        return -1;
    if (file.directory_handle >= 0 && !file.host_name.empty()) {
        // A file found by a search is opened by its name alone, through the
        // search's directory; the whole path is only made for a failure.
        const HostPath& directory = TranslateDirectoryPath(file.path);
        if (directory.valid() && directory.length + file.host_name.size() < sizeof directory.bytes) {
            char name[MaxTextLength + 1];
            std::memcpy(name, file.host_name.bytes, file.host_name.size());
            name[file.host_name.size()] = '\0';
            int handle = RetryInterrupted([&] { return openat(file.directory_handle, name, flags | O_CLOEXEC, 0666); });
            if (handle < 0)
                FailWithHostError(errno, file, operation);
            return handle;
        }
    }
    HostPath host_path = HostPathOf(file);
    if (!host_path.valid()) {
        // The host would fail such a name as a path it cannot find.
        SetErrorCode(CodePathNotFound, operation, 0, file.subject, file.path.text, HostPathReason(host_path));
        return -1;
    }
    // A file found by a search is opened through the search's directory.
    int directory = file.directory_handle >= 0 ? file.directory_handle : AT_FDCWD;
    const char* name = file.directory_handle >= 0 ? host_path.bytes + host_path.name_start : host_path.bytes;
    int handle = RetryInterrupted([&] { return openat(directory, name, flags | O_CLOEXEC, 0666); });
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

// Where this run's writing starts in a disk file, and the byte just before
// it: -1 when the file is empty there or that byte could not be read.
struct WritingStart {
    std::int64_t offset = 0;
    int last_byte = -1;
};

// The line end that the text before a run's first byte lacks: a run killed
// half way, a power cut or a hand edit can leave a fragment there, and the
// run's first line must not run on from it.
std::string_view MissingLineEnd(int last_byte)
{
    if (last_byte < 0 || last_byte == LineFeed)
        return {};
    return last_byte == CarriageReturn ? std::string_view("\n") : std::string_view("\r\n");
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
    std::memcpy(file.buffer, missing.data(), missing.size());
    file.end = missing.size();
    RegisterWriting(file);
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
                SetErrorCode(CodeDiskFull, OperationWrite, 0, file.subject, HostPathOf(file).bytes, "disk full");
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
        CutBackToWholeLines(file, file.buffer_offset + static_cast<std::int64_t>(written));
        return false;
    }
    if (file.line_end_count > 0)
        file.whole_lines_end = file.buffer_offset + file.line_ends[file.line_end_count - 1];
    file.buffer_offset += static_cast<std::int64_t>(file.end);
    ResetBuffer(file);
    return true;
}

// Waits until a handle in non-blocking mode has something to read; a
// signal ends the wait, and the read that follows serves it.
void WaitUntilReadable(int handle)
{
    pollfd readable = {handle, POLLIN, 0};
    poll(&readable, 1, -1);
}

// Reads more into the buffer after the bytes it holds; false at the end of
// the file or on a failure.
bool ReadMore(TextFile& file)
{
    if (file.at_end)
        return false;
    std::size_t wanted = TextFileBufferSize - file.end;
    ssize_t count;
    for (;;) {
        // A long line is read block by block, and a break is served between.
        if (Interrupted(OperationRead)) {
            file.at_end = true;
            return false;
        }
        count = read(file.handle, file.buffer + file.end, wanted);
        if (count >= 0)
            break;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitUntilReadable(file.handle);
            continue;
        }
        if (errno == EINTR && InterruptionCode() == 0)
            continue;
        FailWithHostError(errno, file, OperationRead);
        file.at_end = true;
        return false;
    }
    if (count == 0) {
        file.at_end = true;
        return false;
    }
    file.end += static_cast<std::size_t>(count);
    // A file (not the keyboard) that gives less than it was asked for has
    // no more to give, which saves asking again only to hear so.
    if (static_cast<std::size_t>(count) < wanted && !file.is_console)
        file.at_end = true;
    return true;
}

// Refills the read buffer; false at the end of the file or on a failure.
bool Refill(TextFile& file)
{
    if (file.at_end)
        return false;
    file.position = 0;
    file.end = 0;
    return ReadMore(file);
}

// The next byte without taking it, or -1 at the end or after a failure.
int PeekByte(TextFile& file)
{
    if (file.position == file.end && !Refill(file))
        return -1;
    return file.buffer[file.position];
}

// What a byte is to a source line: one that ends it (CR, LF, and Ctrl-Z,
// which ends the text), ASCII, or beyond ASCII.
enum class ByteClass : std::uint8_t { Ascii, LineEnd, BeyondAscii };

constexpr std::array<ByteClass, 256> ByteClasses = [] {
    std::array<ByteClass, 256> classes {};
    for (std::size_t byte = 0x80; byte < classes.size(); ++byte)
        classes[byte] = ByteClass::BeyondAscii;
    classes[CarriageReturn] = classes[LineFeed] = classes[static_cast<unsigned char>(CtrlZ)] = ByteClass::LineEnd;
    return classes;
}();

constexpr ByteClass ClassOf(int byte) { return ByteClasses[static_cast<unsigned char>(byte)]; }

// The length of the run at the start of bytes (at most count) that holds no
// line end and, when ascii_only, no byte beyond ASCII. A line is mostly
// such a run, so it is searched many bytes at a time for a byte below a
// blank (where the line ends hide) or beyond ASCII, and only a block that
// holds one is looked at byte by byte.
template <bool ascii_only>
std::size_t RunLength(const unsigned char* bytes, std::size_t count)
{
    constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080, Blanks = Ones * ' ';
    auto stops = [](unsigned char byte) {
        return ascii_only ? ClassOf(byte) != ByteClass::Ascii : ClassOf(byte) == ByteClass::LineEnd;
    };
    std::size_t run = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time. Taken as signed, a byte beyond ASCII is
    // below a blank too; a byte moved by 0x80 compares as unsigned.
    const __m128i below_limit = _mm_set1_epi8(static_cast<char>(ascii_only ? ' ' : ' ' - 0x80));
    const __m128i shift = _mm_set1_epi8(static_cast<char>(ascii_only ? 0 : 0x80));
    for (; run + sizeof(__m128i) <= count; run += sizeof(__m128i)) {
        __m128i block = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + run)), shift);
        auto suspects = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, below_limit)));
        for (; suspects != 0; suspects &= suspects - 1) {
            auto at = static_cast<std::size_t>(__builtin_ctz(suspects));
            if (stops(bytes[run + at]))
                return run + at;
        }
    }
#endif
    for (; run + sizeof(std::uint64_t) <= count; run += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes + run, sizeof word);
        // A byte below a blank borrows, and sets its high bit.
        std::uint64_t suspects = ascii_only ? ((word - Blanks) | word) & Highs : (word - Blanks) & ~word & Highs;
        if (suspects == 0)
            continue;
        for (std::size_t i = 0; i < sizeof word; ++i) {
            if (stops(bytes[run + i]))
                return run + i;
        }
    }
    while (run < count && !stops(bytes[run]))
        ++run;
    return run;
}

// Text saved by an editor on another system may start with a UTF-8 byte
// order mark; the first line would not be recognised with it.
void PassOverByteOrderMark(TextFile& file)
{
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (PeekByte(file) != static_cast<unsigned char>(ByteOrderMark[0]))
        return;
    while (file.end - file.position < ByteOrderMark.size() && ReadMore(file)) { }
    std::string_view held(reinterpret_cast<const char*>(file.buffer) + file.position, file.end - file.position);
    if (Slice(held, 0, ByteOrderMark.size()) == ByteOrderMark)
        file.position += ByteOrderMark.size();
}

// The rest of a line whose first bytes, all of them ASCII, are kept: its
// first Utf8LineWindow bytes are gathered and judged as a whole.
Text JudgedLine(TextFile& file, const Text& kept, std::size_t capacity)
{
    char window[Utf8LineWindow];
    std::size_t size = kept.size();
    std::memcpy(window, kept.bytes, size);
    int byte;
    while (size < Utf8LineWindow && (byte = PeekByte(file)) >= 0 && ClassOf(byte) != ByteClass::LineEnd) {
        const unsigned char* start = file.buffer + file.position;
        std::size_t run_end = file.end - file.position;
        if (run_end > Utf8LineWindow - size)
            run_end = Utf8LineWindow - size;
        std::size_t run = RunLength<false>(start, run_end);
        std::memcpy(window + size, start, run);
        size += run;
        file.position += run;
    }
    // The window is cut only where the line goes on beyond it.
    bool cut = size == Utf8LineWindow && (byte = PeekByte(file)) >= 0 && ClassOf(byte) != ByteClass::LineEnd;
    return Text(Slice(Cp437LineOf(std::string_view(window, size), cut), 0, capacity));
}

// Skips what is left of the line; returns the byte that ends it, or -1 at
// the end of the file.
int SkipToLineEnd(TextFile& file)
{
    int byte;
    while ((byte = PeekByte(file)) >= 0 && ClassOf(byte) != ByteClass::LineEnd) {
        const unsigned char* start = file.buffer + file.position;
        file.position += RunLength<false>(start, file.end - file.position);
    }
    return byte;
}

// Moves past a line end: CR, CR LF or LF. A Ctrl-Z stays unread, so every
// later line is empty too.
void TakeLineEnd(TextFile& file, int byte)
{
    if (byte == LineFeed) {
        ++file.position;
    } else if (byte == CarriageReturn) {
        ++file.position;
        if (PeekByte(file) == LineFeed)
            ++file.position;
    }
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

void AssignFile(TextFile& file, const PathText& path, const char* subject)
{
    file.path = path;
    file.host_name = Text();
    file.subject = subject;
    file.mode = FileMode::Closed;
    file.handle = -1;
    file.directory_handle = -1;
    file.is_device = false;
    file.is_console = false;
    ResetBuffer(file);
}

void AssignFileInDirectory(
    TextFile& file, const PathText& directory, std::string_view host_name, int directory_handle, const char* subject)
{
    AssignFile(file, directory, subject);
    file.path.append("\\");
    file.host_name = host_name;
    file.directory_handle = directory_handle;
}

void AttachConsoleStream(TextFile& file, int handle, FileMode mode, const char* subject)
{
    AssignFile(file, "CON", subject);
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
    if (file.at_start) {
        file.at_start = false;
        PassOverByteOrderMark(file);
    }
    // ASCII is the same in both character sets, so while the characters
    // kept are ASCII they are taken as they come, a buffer's run at once.
    int byte;
    while ((byte = PeekByte(file)) >= 0 && ClassOf(byte) == ByteClass::Ascii && line.size() < capacity) {
        const unsigned char* start = file.buffer + file.position;
        std::size_t run_end = file.end - file.position;
        if (run_end > capacity - line.size())
            run_end = capacity - line.size();
        std::size_t run = RunLength<true>(start, run_end);
        line.append(std::string_view(reinterpret_cast<const char*>(start), run));
        file.position += run;
    }
    // Only a byte beyond ASCII among the characters kept asks which
    // character set the line is in.
    if (byte >= 0 && ClassOf(byte) == ByteClass::BeyondAscii && line.size() < capacity)
        line = JudgedLine(file, line, capacity);
    TakeLineEnd(file, SkipToLineEnd(file));
    return line;
}

int TakeByte(TextFile& file)
{
    int byte = PeekByte(file);
    if (byte >= 0)
        ++file.position;
    return byte;
}

void UnreadByte(TextFile& file)
{
    if (file.position > 0)
        --file.position;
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
