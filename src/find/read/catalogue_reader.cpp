#include "find/read/catalogue_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "catalogue/catalogue_layout.h"
#include "find/read/find_failure.h"
#include "find/read/text_block.h"
#include "text/ascii.h"

namespace mirvel {

namespace {

// Large enough that reads are few, small enough to stay in the processor's
// cache between the copy from the kernel and the scan.
constexpr std::size_t ReadSize = 1 << 18;
// A regular file is mapped, not copied, a window at a time: mapped pages
// count as the program's memory, so each window is let go before the next.
// Smaller windows were measured slower.
constexpr std::size_t WindowSize = 1 << 21;
// A line begun at the end of a block is read again with the next up to
// this long; a longer one is passed over, its first bytes kept.
constexpr std::size_t RolledLine = ReadSize / 2;
static_assert(RolledLine > LongestLine + 2 && RolledLine < WindowSize);
constexpr std::size_t Tail = catalogue_layout::CtrlZTailLength;

[[noreturn]] void StopWithError(const CatalogueReader& reader, int error)
{
    StopReadingCatalogue(fmt::format("{}: {}", reader.name, std::strerror(error)));
}

template <typename Call>
auto Retried(Call call)
{
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// Where DOS text ends in bytes that close a file: at the first Ctrl-Z among
// them, else after them.
std::size_t TextLength(std::string_view last_bytes)
{
    std::size_t found = last_bytes.find(CtrlZ);
    return found == std::string_view::npos ? last_bytes.size() : found;
}

// The end of the text of a regular file of size bytes.
std::uint64_t TextEnd(const CatalogueReader& reader, std::uint64_t size)
{
    std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, Tail));
    char last[Tail];
    std::size_t got = ReadCatalogueAt(reader, last, tail, size - tail);
    return size - tail + TextLength(std::string_view(last, got));
}

// Where the text of a regular file ends. A run of mirvel holds the
// catalogue under an exclusive lock while it writes; a catalogue opened
// here is measured under a shared lock, held only while the text's end is
// learnt: what lies before it no run changes, and a query whose output
// waits never holds up a run. A standard input is read as it stands.
void MeasureText(CatalogueReader& reader, bool under_lock)
{
    int locked = -1;
    if (under_lock) {
        locked = flock(reader.handle, LOCK_SH | LOCK_NB);
        if (locked != 0 && errno == EWOULDBLOCK) {
            if (IsTerminal(STDERR_FILENO))
                fmt::print(stderr, "mirvel-find: {}: waiting for a run of mirvel to finish\n", reader.name);
            locked = Retried([&] { return flock(reader.handle, LOCK_SH); });
        }
    }
    // A file system without locks: read as it stands.
    struct stat status;
    if (fstat(reader.handle, &status) != 0)
        StopWithError(reader, errno);
    reader.end = std::max(reader.start, TextEnd(reader, static_cast<std::uint64_t>(status.st_size)));
    if (locked == 0)
        flock(reader.handle, LOCK_UN);
}

// The consumer of the blocks, and whether it has had enough: no block
// after that is handed, nor read.
struct Consumer {
    const BlockConsumer& consume;
    bool enough = false;

    void operator()(const TextBlock& block)
    {
        if (!enough)
            enough = !consume(block);
    }
};

// Where the last LF of bytes stands, or npos.
std::size_t LastLineEnd(std::string_view bytes)
{
    const void* found = memrchr(bytes.data(), '\n', bytes.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
}

// Hands the whole lines of bytes, which begin at offset, or go on with
// the long line begun; all of them where the text ends with bytes. How
// many bytes were used: the rest is a line begun, at most rolled bytes,
// to be handed again with the bytes after it. A longer one is passed over
// as a long line, its first bytes kept in long_line.
std::size_t HandLines(std::optional<LongLine>& long_line, std::string_view bytes, std::uint64_t offset, bool text_ends,
    std::size_t rolled, Consumer& consume)
{
    std::size_t used = 0;
    if (long_line) {
        std::size_t end = TakeLongLine(*long_line, bytes);
        if (end == std::string_view::npos && !text_ends)
            return bytes.size();
        consume(LongLineBlock(*long_line, end == std::string_view::npos));
        long_line.reset();
        if (consume.enough)
            return bytes.size();
        used = end == std::string_view::npos ? bytes.size() : end + 1;
    }
    std::string_view rest = bytes.substr(used);
    if (text_ends) {
        consume({.bytes = rest, .offset = offset + used, .next = offset + bytes.size(), .end = BlockEnd::TextEnd});
        return bytes.size();
    }
    std::size_t last = LastLineEnd(rest);
    if (last != std::string_view::npos) {
        consume({.bytes = rest.substr(0, last + 1),
            .offset = offset + used,
            .next = offset + used + last + 1,
            .end = BlockEnd::LineEnd});
        used += last + 1;
        rest = bytes.substr(used);
    }
    if (rest.size() > rolled) {
        long_line = StartLongLine(offset + used);
        TakeLongLine(*long_line, rest);
        used = bytes.size();
    }
    return used;
}

// A stream's text in blocks of whole lines: the line begun last rolls into
// the next read. The last Tail bytes wait until the end shows whether a
// Ctrl-Z among them ends the text.
void ReadStream(CatalogueReader& reader, Consumer& consume)
{
    // The line begun, the bytes held back, and the next read.
    std::vector<char> buffer(RolledLine + Tail + ReadSize);
    std::size_t held = 0;
    std::uint64_t offset = 0; // where the buffer begins in the text
    std::optional<LongLine> long_line;
    for (;;) {
        ssize_t count = Retried([&] { return read(reader.handle, buffer.data() + held, ReadSize); });
        if (count < 0)
            StopWithError(reader, errno);
        if (count == 0)
            break;
        held += static_cast<std::size_t>(count);
        if (held <= Tail)
            continue;
        // What comes before the last Tail bytes is text, however it ends.
        std::size_t used =
            HandLines(long_line, std::string_view(buffer.data(), held - Tail), offset, false, RolledLine, consume);
        if (consume.enough)
            return;
        std::memmove(buffer.data(), buffer.data() + used, held - used);
        held -= used;
        offset += used;
    }
    const std::size_t tail = std::min(held, Tail);
    const std::size_t text = held - tail + TextLength(std::string_view(buffer.data() + held - tail, tail));
    HandLines(long_line, std::string_view(buffer.data(), text), offset, true, RolledLine, consume);
}

// A file that cannot be mapped, from at on (inside long_line where one
// was begun), by reads.
void ReadByOffset(CatalogueReader& reader, std::uint64_t at, std::optional<LongLine>& long_line, Consumer& consume)
{
    std::vector<char> buffer(ReadSize);
    for (;;) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(ReadSize, reader.end - std::min(at, reader.end)));
        std::size_t got = want == 0 ? 0 : ReadCatalogueAt(reader, buffer.data(), want, at);
        // Cut short by someone else since it was measured: the text ends.
        bool text_ends = got < want || at + got >= reader.end;
        at += HandLines(long_line, std::string_view(buffer.data(), got), at, text_ends, RolledLine, consume);
        if (text_ends || consume.enough)
            return;
    }
}

// The message for a mapped file that someone cuts short while it is read:
// its pages then fault. Made before the mapping, since the handler may only
// write it and end the program.
char cut_short_message[512];
std::size_t cut_short_length = 0;

void StopCutShort(int)
{
    ssize_t written = write(STDERR_FILENO, cut_short_message, cut_short_length);
    (void)written;
    _exit(2);
}

void ExpectCutsWhileMapped(const CatalogueReader& reader)
{
    auto message = fmt::format_to_n(
        cut_short_message, sizeof cut_short_message - 1, "mirvel-find: {}: cut short while it was read\n", reader.name);
    cut_short_length = std::min(message.size, sizeof cut_short_message - 1);
    cut_short_message[cut_short_length - 1] = '\n';
    struct sigaction action = {};
    action.sa_handler = StopCutShort;
    sigaction(SIGBUS, &action, nullptr);
}

// A regular file's text, mapped window by window, each handed up to its
// last LF. The file's size is looked at again after each window, and that
// size bounds the next: a file cut short since it was measured ends the
// text there instead of faulting, and one cut while a window was read
// stops the query.
void ReadMapped(CatalogueReader& reader, Consumer& consume)
{
    static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    ExpectCutsWhileMapped(reader);
    std::optional<LongLine> long_line;
    struct stat status;
    if (fstat(reader.handle, &status) != 0)
        StopWithError(reader, errno);
    for (std::uint64_t at = reader.start;;) {
        const std::uint64_t text_end = std::max(at, std::min(reader.end, static_cast<std::uint64_t>(status.st_size)));
        const std::uint64_t until = std::min(text_end, at + WindowSize);
        const bool text_ends = until == text_end;
        if (until == at) {
            HandLines(long_line, {}, at, true, RolledLine, consume);
            return;
        }
        std::uint64_t mapped_from = at - at % page;
        std::size_t length = static_cast<std::size_t>(until - mapped_from);
        void* mapped = mmap(
            nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, reader.handle, static_cast<off_t>(mapped_from));
        if (mapped == MAP_FAILED) {
            ReadByOffset(reader, at, long_line, consume);
            return;
        }
        const char* bytes = static_cast<const char*>(mapped);
        at += HandLines(long_line, std::string_view(bytes + (at - mapped_from), static_cast<std::size_t>(until - at)),
            at, text_ends, RolledLine, consume);
        munmap(mapped, length);
        // A cut that came while the window was read leaves no fault in its
        // last page, only zeros: what was handed is not the file's text.
        if (fstat(reader.handle, &status) != 0)
            StopWithError(reader, errno);
        if (static_cast<std::uint64_t>(status.st_size) < until)
            StopFind(fmt::format("{}: cut short while it was read", reader.name));
        if (text_ends || consume.enough)
            return;
    }
}

// What kind of file the catalogue is, and where its text begins and ends.
void Measure(CatalogueReader& reader, bool standard_input)
{
    struct stat status;
    if (fstat(reader.handle, &status) != 0)
        StopWithError(reader, errno);
    if (S_ISDIR(status.st_mode))
        StopWithError(reader, EISDIR);
    reader.device = static_cast<std::uint64_t>(status.st_dev);
    reader.inode = static_cast<std::uint64_t>(status.st_ino);
    reader.regular = S_ISREG(status.st_mode);
    if (reader.regular) {
        // A standard input that is a file keeps its offset: the text starts
        // there, on every pass.
        off_t here = standard_input ? lseek(reader.handle, 0, SEEK_CUR) : 0;
        reader.start = here > 0 ? static_cast<std::uint64_t>(here) : 0;
        MeasureText(reader, !standard_input);
    }
    // A pipe that holds more takes fewer turns between its writer and us.
    if (S_ISFIFO(status.st_mode))
        fcntl(reader.handle, F_SETPIPE_SZ, static_cast<int>(ReadSize));
}

} // namespace

std::size_t ReadCatalogueAt(const CatalogueReader& reader, char* into, std::size_t size, std::uint64_t offset)
{
    ssize_t count = Retried([&] { return pread(reader.handle, into, size, static_cast<off_t>(offset)); });
    if (count < 0)
        StopWithError(reader, errno);
    return static_cast<std::size_t>(count);
}

CatalogueReader OpenCatalogueReader(const std::string& path, bool keep_lines)
{
    CatalogueReader reader;
    bool standard_input = path == "-";
    reader.name = standard_input ? "standard input" : path;
    if (standard_input) {
        reader.handle = STDIN_FILENO;
    } else {
        // Only ever opened for reading: its bytes and mode stay as they are.
        reader.handle = Retried([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
        if (reader.handle < 0)
            StopWithError(reader, errno);
        reader.owns_handle = true;
    }
    try {
        Measure(reader, standard_input);
    } catch (const FindFailure&) {
        // Let go before it is named: the next catalogue may still be opened.
        CloseCatalogue(reader);
        throw;
    }
    reader.keeps_lines = keep_lines && !reader.regular;
    return reader;
}

bool ReadCatalogueBlocks(CatalogueReader& reader, const BlockConsumer& consume)
{
    Consumer consumer {consume};
    if (reader.regular) {
        ReadMapped(reader, consumer);
    } else if (reader.read_once) {
        if (!reader.keeps_lines)
            StopReadingCatalogue(reader.name + ": cannot be read a second time");
        consumer({.bytes = reader.kept_lines, .offset = 0, .end = BlockEnd::TextEnd});
    } else {
        reader.read_once = true;
        ReadStream(reader, consumer);
    }
    return !consumer.enough;
}

void KeepLine(CatalogueReader& reader, std::string_view line)
{
    if (!reader.keeps_lines)
        return;
    reader.kept_lines.append(line);
    reader.kept_lines.push_back('\n');
}

std::uint64_t TextStart(const CatalogueReader& reader) { return reader.regular ? reader.start : 0; }

void StopChangedCatalogue(const CatalogueReader& reader)
{
    StopFind(fmt::format("{}: changed while it was read", reader.name));
}

TextBlock LinesAt(CatalogueReader& reader, std::uint64_t offset, std::size_t size, std::string& buffer)
{
    if (!reader.regular) {
        // Kept lines each end with an LF.
        std::string_view kept = reader.kept_lines;
        std::string_view rest = kept.substr(static_cast<std::size_t>(std::min<std::uint64_t>(offset, kept.size())));
        if (rest.size() <= size)
            return {.bytes = rest, .offset = offset, .next = offset + rest.size(), .end = BlockEnd::TextEnd};
        std::size_t last = LastLineEnd(rest.substr(0, size));
        std::size_t end = last != std::string_view::npos ? last + 1 : rest.find('\n') + 1;
        return {.bytes = rest.substr(0, end), .offset = offset, .next = offset + end, .end = BlockEnd::LineEnd};
    }
    // Reads of size bytes from offset on: one, or those that pass over a
    // line longer than size. The first block handed is the one; what
    // follows it is read again by the next call.
    std::optional<LongLine> long_line;
    std::optional<TextBlock> first;
    auto take_first = [&](const TextBlock& block) {
        buffer.assign(block.bytes);
        first = block;
        first->bytes = buffer;
        return false;
    };
    const BlockConsumer first_only = VisitorOf<TextBlock>(take_first);
    Consumer consumer {first_only};
    std::string piece;
    for (std::uint64_t at = offset; !first;) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, reader.end - std::min(at, reader.end)));
        piece.resize(want);
        std::size_t got = want == 0 ? 0 : ReadCatalogueAt(reader, piece.data(), want, at);
        piece.resize(got);
        const bool text_ends = got < want || at + got >= reader.end;
        at += HandLines(long_line, piece, at, text_ends, size - 1, consumer);
    }
    return *first;
}

void ReopenCatalogue(CatalogueReader& reader)
{
    if (reader.handle >= 0 || !reader.regular)
        return;
    int handle = Retried([&] { return open(reader.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
    if (handle < 0)
        StopFind(fmt::format("{}: changed while it was read ({})", reader.name, std::strerror(errno)));
    struct stat status;
    if (fstat(handle, &status) != 0 || static_cast<std::uint64_t>(status.st_dev) != reader.device ||
        static_cast<std::uint64_t>(status.st_ino) != reader.inode ||
        static_cast<std::uint64_t>(status.st_size) < reader.end) {
        close(handle);
        StopFind(fmt::format("{}: changed while it was read", reader.name));
    }
    reader.handle = handle;
    reader.owns_handle = true;
}

void CloseCatalogue(CatalogueReader& reader)
{
    if (reader.owns_handle)
        close(reader.handle);
    reader.owns_handle = false;
    reader.handle = -1;
}

bool IsTerminal(int stream) { return isatty(stream) == 1; }

} // namespace mirvel
