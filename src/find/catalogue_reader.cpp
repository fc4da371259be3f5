#include "find/catalogue_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "catalogue/catalogue_layout.h"
#include "find/find_failure.h"
#include "find/text_block.h"
#include "text/ascii.h"

namespace {

// Large enough that reads are few, small enough to stay in the processor's
// cache between the copy from the kernel and the scan.
constexpr std::size_t ReadSize = 1 << 18;
// A regular file is mapped, not copied, a window at a time: mapped pages
// count as the program's memory, so each window is let go before the next.
// Smaller windows were measured slower.
constexpr std::size_t WindowSize = 1 << 21;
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

using BlockConsumer = std::function<void(const TextBlock& block)>;

// Where the last LF of bytes stands, or npos.
std::size_t LastLineEnd(std::string_view bytes)
{
    const void* found = memrchr(bytes.data(), '\n', bytes.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
}

// A line of a regular file that goes on past a window, from at on: passed
// over by reads, its first bytes kept in line. Where the reading goes on.
std::uint64_t PassLongLine(const CatalogueReader& reader, std::uint64_t at, LongLine& line, TextBlock& block)
{
    std::vector<char> buffer(ReadSize);
    line = StartLongLine(at);
    for (;;) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(ReadSize, reader.end - std::min(at, reader.end)));
        std::size_t got = want == 0 ? 0 : ReadCatalogueAt(reader, buffer.data(), want, at);
        if (got == 0) {
            block = LongLineBlock(line, true);
            return at;
        }
        std::size_t end = TakeLongLine(line, std::string_view(buffer.data(), got));
        if (end != std::string_view::npos) {
            block = LongLineBlock(line, false);
            return at + end + 1;
        }
        at += got;
    }
}

// The whole lines of window, which begins at at; all of it where the text
// ends with it. Where the reading goes on.
std::uint64_t HandWindow(const CatalogueReader& reader, std::string_view window, std::uint64_t at, bool text_ends,
    const BlockConsumer& consume)
{
    if (text_ends) {
        consume({.bytes = window, .offset = at, .end = BlockEnd::TextEnd});
        return at + window.size();
    }
    std::size_t last = LastLineEnd(window);
    if (last != std::string_view::npos) {
        consume({.bytes = window.substr(0, last + 1), .offset = at, .end = BlockEnd::LineEnd});
        return at + last + 1;
    }
    LongLine line;
    TextBlock block;
    std::uint64_t next = PassLongLine(reader, at, line, block);
    consume(block);
    return next;
}

// A stream's text in blocks of whole lines: the line begun last rolls into
// the next read, and one longer than a read is passed over, its first
// bytes kept. The last Tail bytes wait until the end shows whether a
// Ctrl-Z among them ends the text.
void ReadStream(CatalogueReader& reader, const BlockConsumer& consume)
{
    // The line begun (at most ReadSize bytes of it), the bytes held back,
    // and the next read.
    std::vector<char> buffer(2 * ReadSize + Tail);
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
        const std::string_view ready(buffer.data(), held - Tail); // text, however it ends
        std::size_t used = 0;
        if (long_line) {
            std::size_t end = TakeLongLine(*long_line, ready);
            used = ready.size();
            if (end != std::string_view::npos) {
                consume(LongLineBlock(*long_line, false));
                long_line.reset();
                used = end + 1;
            }
        }
        if (!long_line) {
            std::size_t last = LastLineEnd(ready.substr(used));
            if (last != std::string_view::npos) {
                consume({.bytes = ready.substr(used, last + 1), .offset = offset + used, .end = BlockEnd::LineEnd});
                used += last + 1;
            }
            if (ready.size() - used > ReadSize) {
                long_line = StartLongLine(offset + used);
                TakeLongLine(*long_line, ready.substr(used));
                used = ready.size();
            }
        }
        std::memmove(buffer.data(), buffer.data() + used, held - used);
        held -= used;
        offset += used;
    }
    const std::size_t tail = std::min(held, Tail);
    const std::string_view text(
        buffer.data(), held - tail + TextLength(std::string_view(buffer.data() + held - tail, tail)));
    std::size_t used = 0;
    if (long_line) {
        std::size_t end = TakeLongLine(*long_line, text);
        if (end == std::string_view::npos) {
            consume(LongLineBlock(*long_line, true));
            return;
        }
        consume(LongLineBlock(*long_line, false));
        used = end + 1;
    }
    consume({.bytes = text.substr(used), .offset = offset + used, .end = BlockEnd::TextEnd});
}

// A file that cannot be mapped, from at on, by reads.
void ReadByOffset(CatalogueReader& reader, std::uint64_t at, const BlockConsumer& consume)
{
    std::vector<char> buffer(ReadSize);
    for (;;) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(ReadSize, reader.end - std::min(at, reader.end)));
        std::size_t got = want == 0 ? 0 : ReadCatalogueAt(reader, buffer.data(), want, at);
        // Cut short by someone else since it was measured: the text ends.
        bool text_ends = got < want || at + got >= reader.end;
        at = HandWindow(reader, std::string_view(buffer.data(), got), at, text_ends, consume);
        if (text_ends)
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
// last LF. The file's size is looked at again before each window: a file
// cut short since it was measured ends the text there instead of faulting.
void ReadMapped(CatalogueReader& reader, const BlockConsumer& consume)
{
    static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    ExpectCutsWhileMapped(reader);
    for (std::uint64_t at = reader.start;;) {
        struct stat status;
        if (fstat(reader.handle, &status) != 0)
            StopWithError(reader, errno);
        const std::uint64_t text_end = std::max(at, std::min(reader.end, static_cast<std::uint64_t>(status.st_size)));
        const std::uint64_t until = std::min(text_end, at + WindowSize);
        if (until == at) {
            consume({.bytes = {}, .offset = at, .end = BlockEnd::TextEnd});
            return;
        }
        std::uint64_t mapped_from = at - at % page;
        std::size_t length = static_cast<std::size_t>(until - mapped_from);
        void* mapped = mmap(
            nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, reader.handle, static_cast<off_t>(mapped_from));
        if (mapped == MAP_FAILED) {
            ReadByOffset(reader, at, consume);
            return;
        }
        const char* bytes = static_cast<const char*>(mapped);
        const bool text_ends = until == text_end;
        at = HandWindow(reader, std::string_view(bytes + (at - mapped_from), static_cast<std::size_t>(until - at)), at,
            text_ends, consume);
        munmap(mapped, length);
        if (text_ends)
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

CatalogueReader OpenCatalogue(const std::string& path, bool keep_lines)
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

void ReadCatalogueText(CatalogueReader& reader, const std::function<void(const TextBlock& block)>& consume)
{
    if (reader.regular) {
        ReadMapped(reader, consume);
        return;
    }
    if (reader.read_once) {
        if (!reader.keeps_lines)
            StopReadingCatalogue(reader.name + ": cannot be read a second time");
        consume({.bytes = reader.kept_lines, .offset = 0, .end = BlockEnd::TextEnd});
        return;
    }
    reader.read_once = true;
    ReadStream(reader, consume);
}

void KeepLine(CatalogueReader& reader, std::string_view line)
{
    if (!reader.keeps_lines)
        return;
    reader.kept_lines.append(line);
    reader.kept_lines.push_back('\n');
}

std::uint64_t TextStart(const CatalogueReader& reader) { return reader.regular ? reader.start : 0; }

LinesRead LinesAt(CatalogueReader& reader, std::uint64_t offset, std::size_t size, std::string& buffer)
{
    if (!reader.regular) {
        // Kept lines each end with an LF.
        std::string_view kept = reader.kept_lines;
        std::string_view rest = kept.substr(static_cast<std::size_t>(std::min<std::uint64_t>(offset, kept.size())));
        if (rest.size() <= size)
            return {.block = {.bytes = rest, .offset = offset, .end = BlockEnd::TextEnd}, .next = offset + rest.size()};
        std::size_t last = LastLineEnd(rest.substr(0, size));
        std::size_t end = last != std::string_view::npos ? last + 1 : rest.find('\n') + 1;
        return {
            .block = {.bytes = rest.substr(0, end), .offset = offset, .end = BlockEnd::LineEnd}, .next = offset + end};
    }
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, reader.end - std::min(offset, reader.end)));
    buffer.resize(want);
    std::size_t got = want == 0 ? 0 : ReadCatalogueAt(reader, buffer.data(), want, offset);
    buffer.resize(got);
    LinesRead read;
    const bool text_ends = got < want || offset + got >= reader.end;
    read.next = HandWindow(reader, buffer, offset, text_ends, [&](const TextBlock& block) {
        read.block = block;
        if (block.bytes.data() != buffer.data()) {
            // A long line's block, which lives no longer than the call.
            buffer.assign(block.bytes);
            read.block.bytes = buffer;
        }
    });
    return read;
}

void AllowOpenCatalogues(std::size_t count)
{
    // Beside the catalogues: the standard streams, and a few to spare.
    const rlim_t wanted = static_cast<rlim_t>(count) + 16;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

void CloseCatalogue(CatalogueReader& reader)
{
    if (reader.owns_handle)
        close(reader.handle);
    reader.owns_handle = false;
    reader.handle = -1;
}

bool IsTerminal(int stream) { return isatty(stream) == 1; }
