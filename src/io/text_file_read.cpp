// Reading a text file through its 128-byte buffer: source lines with
// their line ends, the byte order mark, and the window in which a line's
// character set is judged; and single bytes for the keyboard.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "io/source_file.h"
#include "io/stop_signals.h"
#include "io/text_file_internals.h"
#include "text/cp437.h"
#include "text/line_bytes.h"

namespace mirvel {

using namespace text_file_internals;

namespace {

// A Turbo-style code for a file used in the wrong mode; the program itself
// never does that, but a caller's slip must not pass unnoticed.
constexpr std::uint16_t CodeFileNotOpenForInput = 104;

// Reads more into the buffer after the bytes it holds; false at the end of
// the file or on a failure.
bool ReadMore(TextFile& file)
{
    if (file.at_end)
        return false;
    std::size_t wanted = TextFileBufferSize - file.end;
    std::int64_t count;
    for (;;) {
        // A long line is read block by block, and a break is served between.
        if (Interrupted(OperationRead)) {
            file.at_end = true;
            return false;
        }
        // The keyboard may wait for ever: a break that comes just before the
        // read must end the wait, not the next key.
        if (file.is_console) {
            WaitForInputOrStop(file.handle);
            if (Interrupted(OperationRead)) {
                file.at_end = true;
                return false;
            }
        }
        count = file.source != nullptr ? mirvel::ReadSourceFile(file, file.buffer + file.end, wanted)
                                       : read(file.handle, file.buffer + file.end, wanted);
        if (count >= 0)
            break;
        // A failure on a medium has set its own code.
        if (ErrorPending()) {
            file.at_end = true;
            return false;
        }
        // A handle in non-blocking mode: the wait ends with its input or a
        // stop, and the loop serves the stop.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitForInputOrStop(file.handle);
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
    while (size < Utf8LineWindow && (byte = PeekByte(file)) >= 0 && ClassOfLineByte(byte) != LineByteClass::LineEnd) {
        const unsigned char* start = file.buffer + file.position;
        std::size_t run_end = file.end - file.position;
        if (run_end > Utf8LineWindow - size)
            run_end = Utf8LineWindow - size;
        std::size_t run = LineRunLength(start, run_end);
        std::memcpy(window + size, start, run);
        size += run;
        file.position += run;
    }
    // The window is cut only where the line goes on beyond it.
    bool cut =
        size == Utf8LineWindow && (byte = PeekByte(file)) >= 0 && ClassOfLineByte(byte) != LineByteClass::LineEnd;
    return Text(Slice(Cp437LineOf(std::string_view(window, size), cut), 0, capacity));
}

// Skips what is left of the line; returns the byte that ends it, or -1 at
// the end of the file.
int SkipToLineEnd(TextFile& file)
{
    int byte;
    while ((byte = PeekByte(file)) >= 0 && ClassOfLineByte(byte) != LineByteClass::LineEnd) {
        const unsigned char* start = file.buffer + file.position;
        file.position += LineRunLength(start, file.end - file.position);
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

} // namespace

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
    while ((byte = PeekByte(file)) >= 0 && ClassOfLineByte(byte) == LineByteClass::Ascii && line.size() < capacity) {
        const unsigned char* start = file.buffer + file.position;
        std::size_t run_end = file.end - file.position;
        if (run_end > capacity - line.size())
            run_end = capacity - line.size();
        std::size_t run = AsciiLineRunLength(start, run_end);
        line.append(std::string_view(reinterpret_cast<const char*>(start), run));
        file.position += run;
    }
    // Only a byte beyond ASCII among the characters kept asks which
    // character set the line is in.
    if (byte >= 0 && ClassOfLineByte(byte) == LineByteClass::BeyondAscii && line.size() < capacity)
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

} // namespace mirvel
