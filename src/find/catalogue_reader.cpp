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
#include "find/line_scanner.h"
#include "text/ascii.h"

namespace {

// Large enough that reads are few, small enough to stay in the processor's
// cache between the copy from the kernel and the scan.
constexpr std::size_t ReadSize = 1 << 18;
// A regular file is mapped, not copied, a window at a time: mapped pages
// count as the program's memory, so each window is let go before the next.
// Smaller windows were measured slower.
constexpr std::size_t WindowSize = 1 << 21;
// A block of lines held for reading back: some hundred entry lines, or,
// where lines are read back in no order, a little more than the longest.
constexpr std::size_t HeldBlockSize = 1 << 15;
constexpr std::size_t ShortRead = 512;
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

std::size_t ReadAt(const CatalogueReader& reader, char* into, std::size_t size, std::uint64_t offset)
{
    ssize_t count = Retried([&] { return pread(reader.handle, into, size, static_cast<off_t>(offset)); });
    if (count < 0)
        StopWithError(reader, errno);
    return static_cast<std::size_t>(count);
}

// The end of the text of a regular file of size bytes.
std::uint64_t TextEnd(const CatalogueReader& reader, std::uint64_t size)
{
    std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, Tail));
    char last[Tail];
    std::size_t got = ReadAt(reader, last, tail, size - tail);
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

// A stream's text block by block; the last Tail bytes wait until the end
// shows whether a Ctrl-Z among them ends the text.
void ReadStream(CatalogueReader& reader, const std::function<void(std::string_view, std::uint64_t)>& consume)
{
    std::vector<char> buffer(Tail + ReadSize);
    std::size_t held = 0;
    std::uint64_t offset = 0;
    for (;;) {
        ssize_t count = Retried([&] { return read(reader.handle, buffer.data() + held, ReadSize); });
        if (count < 0)
            StopWithError(reader, errno);
        held += static_cast<std::size_t>(count);
        if (count == 0)
            break;
        if (held > Tail) {
            std::size_t passed = held - Tail;
            consume(std::string_view(buffer.data(), passed), offset);
            offset += passed;
            std::memmove(buffer.data(), buffer.data() + passed, Tail);
            held = Tail;
        }
    }
    consume(std::string_view(buffer.data(), TextLength(std::string_view(buffer.data(), held))), offset);
}

// A file that cannot be mapped, from at on, by reads.
void ReadByOffset(
    CatalogueReader& reader, std::uint64_t at, const std::function<void(std::string_view, std::uint64_t)>& consume)
{
    std::vector<char> buffer(ReadSize);
    while (at < reader.end) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(ReadSize, reader.end - at));
        std::size_t got = ReadAt(reader, buffer.data(), want, at);
        if (got == 0)
            break; // cut short by someone else since it was measured
        consume(std::string_view(buffer.data(), got), at);
        at += got;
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

// A regular file's text, mapped window by window. The file's size is looked
// at again before each window: a file cut short since it was measured ends
// the text there instead of faulting.
void ReadMapped(CatalogueReader& reader, const std::function<void(std::string_view, std::uint64_t)>& consume)
{
    static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    ExpectCutsWhileMapped(reader);
    for (std::uint64_t at = reader.start; at < reader.end;) {
        struct stat status;
        if (fstat(reader.handle, &status) != 0)
            StopWithError(reader, errno);
        std::uint64_t until = std::min({reader.end, static_cast<std::uint64_t>(status.st_size), at + WindowSize});
        if (until <= at)
            return;
        std::uint64_t mapped_from = at - at % page;
        std::size_t length = static_cast<std::size_t>(until - mapped_from);
        void* mapped = mmap(
            nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, reader.handle, static_cast<off_t>(mapped_from));
        if (mapped == MAP_FAILED) {
            ReadByOffset(reader, at, consume);
            return;
        }
        const char* bytes = static_cast<const char*>(mapped);
        consume(std::string_view(bytes + (at - mapped_from), static_cast<std::size_t>(until - at)), at);
        munmap(mapped, length);
        at = until;
    }
}

// The line at offset, without its LF, from a held block; the block used
// least lately is read anew from offset on when neither holds it whole.
std::optional<std::string_view> HeldLine(CatalogueReader& reader, std::uint64_t offset)
{
    auto in_block = [&](std::size_t index) -> std::optional<std::string_view> {
        const CatalogueReader::HeldBlock& block = reader.held[index];
        if (offset < block.offset || offset >= block.offset + block.bytes.size())
            return std::nullopt;
        std::string_view rest = std::string_view(block.bytes).substr(static_cast<std::size_t>(offset - block.offset));
        std::size_t end = rest.find('\n');
        if (end == std::string_view::npos && block.offset + block.bytes.size() < reader.end)
            return std::nullopt; // it goes on after the block
        reader.held_last = index;
        return rest.substr(0, end);
    };
    for (std::size_t index = 0; index < reader.held.size(); ++index) {
        if (std::optional<std::string_view> line = in_block(index))
            return line;
    }
    // A block that the reading goes on from is followed by a large one;
    // a line far from both (reading back in no order) takes a short read.
    std::size_t index = 1 - reader.held_last;
    std::size_t size = ShortRead;
    for (std::size_t i = 0; i < reader.held.size(); ++i) {
        std::uint64_t block_end = reader.held[i].offset + reader.held[i].bytes.size();
        if (!reader.held[i].bytes.empty() && offset >= block_end && offset - block_end < HeldBlockSize) {
            index = i;
            size = HeldBlockSize;
        }
    }
    CatalogueReader::HeldBlock& block = reader.held[index];
    block.bytes.resize(size);
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, reader.end - offset));
    block.bytes.resize(ReadAt(reader, block.bytes.data(), want, offset));
    block.offset = offset;
    return in_block(index);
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

void ReadCatalogueText(
    CatalogueReader& reader, const std::function<void(std::string_view block, std::uint64_t offset)>& consume)
{
    if (reader.regular) {
        ReadMapped(reader, consume);
        return;
    }
    if (reader.read_once) {
        if (!reader.keeps_lines)
            StopReadingCatalogue(reader.name + ": cannot be read a second time");
        consume(reader.kept_lines, 0);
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

std::string_view TextAt(CatalogueReader& reader, std::uint64_t offset, std::size_t size, std::string& buffer)
{
    if (!reader.regular) {
        std::string_view kept = reader.kept_lines;
        return offset < kept.size() ? kept.substr(static_cast<std::size_t>(offset), size) : std::string_view {};
    }
    if (offset >= reader.end)
        return {};
    buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, reader.end - offset)));
    buffer.resize(ReadAt(reader, buffer.data(), buffer.size(), offset));
    return buffer;
}

std::string_view LineAt(CatalogueReader& reader, std::uint64_t offset, std::string& buffer)
{
    std::string_view line;
    if (!reader.regular) {
        line = std::string_view(reader.kept_lines).substr(static_cast<std::size_t>(offset));
        line = line.substr(0, line.find('\n'));
    } else if (std::optional<std::string_view> held = HeldLine(reader, offset)) {
        buffer.assign(*held);
        line = buffer;
    } else {
        // A line longer than a held block.
        buffer.resize(LongestLine + 2);
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), reader.end - offset));
        std::size_t got = ReadAt(reader, buffer.data(), want, offset);
        line = std::string_view(buffer.data(), got);
        line = line.substr(0, line.find('\n'));
    }
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

void LetHeldLinesGo(CatalogueReader& reader) { reader.held = {}; }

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
