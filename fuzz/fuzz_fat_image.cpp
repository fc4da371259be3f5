// The image reader on any bytes: the search of the image's root directory
// and every file it yields, read to its end, against a plain reading of the
// same bytes; then a search inside, which must only end.
#include "fuzz_targets.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "fat/fat_boot_sector.h"
#include "fat/fat_medium.h"
#include "io/pending_error.h"
#include "io/platform_services.h"
#include "io/text_file.h"

namespace mirvel {

namespace {

using namespace mirvel;

[[noreturn]] void Mismatch(const char* what)
{
    std::fprintf(stderr, "fuzz mismatch: %s\n", what);
    std::abort();
}

// What the search should yield: each ordinary file of the root directory
// with its bytes, up to the first whose chain is damaged where it is read
// (no cluster is read through two chains).
struct Expected {
    bool readable = false; // the search gets as far as the directory
    std::vector<std::string> names;
    std::vector<std::string> contents;
    bool damaged_file = false; // the last name's chain is damaged
};

unsigned At16(const std::uint8_t* bytes) { return bytes[0] | static_cast<unsigned>(bytes[1]) << 8; }

// The FAT entry of cluster, read from the image's first FAT as written.
std::uint32_t FatValue(const std::uint8_t* data, const FatGeometry& g, std::uint32_t cluster)
{
    const std::uint8_t* fat = data + g.fat_offset;
    if (!g.fat12)
        return At16(fat + 2 * cluster);
    unsigned pair = At16(fat + cluster * 3 / 2);
    return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

// The file's bytes through its chain, followed only through the clusters
// its size needs, or false when that part of the chain is not sound: a
// cluster this chain or an earlier one went through, one marked free or
// bad, a reserved link, or an end before the size.
bool ReadChain(const std::uint8_t* data, const FatGeometry& g, std::uint32_t first, std::uint32_t size,
    std::set<std::uint32_t>& visited, std::string& bytes)
{
    if (size == 0)
        return true;
    std::uint32_t end_mark = g.fat12 ? 0xFF8 : 0xFFF8;
    for (std::uint32_t cluster = first;;) {
        if (cluster < 2 || cluster > g.cluster_count + 1 || !visited.insert(cluster).second)
            return false;
        std::uint32_t own = FatValue(data, g, cluster);
        if (own == 0 || own == (g.fat12 ? 0xFF7u : 0xFFF7u))
            return false; // a cluster marked free or bad
        std::uint64_t start = g.data_offset + std::uint64_t {cluster - 2} * g.cluster_size;
        bytes.append(reinterpret_cast<const char*>(data + start), g.cluster_size);
        if (bytes.size() >= size)
            break;
        std::uint32_t next = FatValue(data, g, cluster);
        if (next >= end_mark)
            return false;
        cluster = next;
    }
    bytes.resize(size);
    return true;
}

Expected ReadPlainly(const std::uint8_t* data, std::size_t size)
{
    Expected expected;
    BootSectorCheck check = CheckBootSector({data, size < ImageHeadSize ? size : ImageHeadSize}, size);
    // A whole disk is read as its first FAT partition.
    std::uint64_t offset = 0, partition_size = 0;
    if (check.verdict != BootSectorVerdict::Fat &&
        FindFatPartition({data, size < ImageHeadSize ? size : ImageHeadSize}, size, offset, partition_size)) {
        data += offset;
        size -= static_cast<std::size_t>(offset);
        check = CheckBootSector({data, size < ImageHeadSize ? size : ImageHeadSize}, partition_size);
    }
    const FatGeometry& g = check.geometry;
    if (check.verdict != BootSectorVerdict::Fat || size < g.DataEnd())
        return expected;
    expected.readable = true;
    std::set<std::uint32_t> visited;
    for (std::uint32_t i = 0; i < g.root_entries; ++i) {
        const std::uint8_t* entry = data + g.root_offset + 32 * i;
        if (entry[0] == 0x00)
            break;
        if (entry[0] == 0xE5 || (entry[11] & 0x1E) != 0)
            continue;
        std::string name(reinterpret_cast<const char*>(entry), 8);
        if (name[0] == '\x05')
            name[0] = '\xE5';
        name.erase(name.find_last_not_of(' ') + 1);
        std::string extension(reinterpret_cast<const char*>(entry) + 8, 3);
        extension.erase(extension.find_last_not_of(' ') + 1);
        if (!extension.empty())
            name += "." + extension;
        expected.names.push_back(name);
        std::string bytes;
        std::uint32_t file_size = At16(entry + 28) | static_cast<std::uint32_t>(At16(entry + 30)) << 16;
        if (!ReadChain(data, g, At16(entry + 26), file_size, visited, bytes)) {
            expected.damaged_file = true;
            break;
        }
        expected.contents.push_back(bytes);
    }
    return expected;
}

struct MemoryImage {
    int fd = -1;
    std::string path;

    MemoryImage(const std::uint8_t* data, std::size_t size)
    {
        fd = memfd_create("mirvel-fuzz-image", 0);
        if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
            Mismatch("memfd");
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    ~MemoryImage() { close(fd); }
};

DirectorySearch search;

} // namespace

void FuzzFatImage(const std::uint8_t* data, std::size_t size)
{
    Expected expected = ReadPlainly(data, size);
    MemoryImage image(data, size);
    DirectoryEntry entry;
    std::size_t yielded = 0;
    bool found = FindFirst(search, JoinPath(PathText(image.path), "\\*.*"), entry);
    for (; found && !ErrorPending(); found = FindNext(search, entry)) {
        if (yielded >= expected.names.size() || entry.FullName.view() != expected.names[yielded])
            Mismatch("a name the root directory does not hold there");
        for (char byte : entry.Name.view()) {
            if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F)
                Mismatch("a control byte in the name");
        }
        TextFile source;
        AssignFoundFile(source, PathText(image.path), entry, "source file");
        OpenForReading(source);
        ++yielded;
        if (ErrorPending())
            break;
        std::string bytes;
        for (int byte; (byte = TakeByte(source)) >= 0;)
            bytes.push_back(static_cast<char>(byte));
        CloseFile(source);
        if (ErrorPending()) {
            // Damage is met where the reading meets it, at the open or later.
            if (expected.damaged_file && yielded == expected.names.size())
                break;
            Mismatch("a file whose chain is sound could not be read");
        }
        if (yielded > expected.contents.size() || bytes != expected.contents[yielded - 1])
            Mismatch("a file's bytes are not those of its chain");
    }
    PendingError error = TakePendingError();
    EndDirectorySearch(search);
    if (expected.readable && !expected.damaged_file && (error.code != 0 || yielded != expected.names.size()))
        Mismatch("a sound image did not yield every ordinary file");
    if (expected.damaged_file && (error.code != CodeGeneralFailure || yielded != expected.names.size()))
        Mismatch("a damaged chain did not stop the search at its file");
    if (!expected.readable && yielded != 0)
        Mismatch("an image that cannot be read yielded a file");

    // A directory inside: whatever the bytes, the search ends.
    for (found = FindFirst(search, JoinPath(PathText(image.path), "\\SUB\\..\\SUB\\*.*"), entry);
         found && !ErrorPending(); found = FindNext(search, entry)) { }
    TakePendingError();
    EndDirectorySearch(search);
}

} // namespace mirvel
