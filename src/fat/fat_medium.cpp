#include "fat/fat_medium.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvel {

namespace {

FatFailure HostFailure(int error)
{
    FatFailure failure;
    failure.fault = FatFault::HostError;
    failure.host_error = error;
    return failure;
}

// The bytes a regular file or a block device holds.
bool SizeOf(int handle, std::uint64_t& size, FatFailure& failure)
{
    struct stat status;
    if (fstat(handle, &status) != 0) {
        failure = HostFailure(errno);
        return false;
    }
    if (S_ISREG(status.st_mode)) {
        size = static_cast<std::uint64_t>(status.st_size);
        return true;
    }
    // A block device tells its size by where its end is.
    off_t end = lseek(handle, 0, SEEK_END);
    if (end < 0) {
        failure = HostFailure(errno);
        return false;
    }
    size = static_cast<std::uint64_t>(end);
    return true;
}

// An MBR's four primary entries, from byte 446 of the disk's first sector.
constexpr std::size_t PartitionTable = 446;
constexpr std::size_t PartitionEntrySize = 16;

std::uint32_t Long(const unsigned char* bytes)
{
    return bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[2]) << 16 |
        static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A first sector that is a partition table: the signature, each entry's
// boot flag 00h or 80h, and an entry that places a partition past the
// table itself (a diskette's boot sector may hold one that starts at 0).
bool IsPartitionTable(const unsigned char* sector, std::size_t size)
{
    if (size < BootSectorSize || sector[510] != 0x55 || sector[511] != 0xAA)
        return false;
    bool placed = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned char* entry = sector + PartitionTable + i * PartitionEntrySize;
        if (entry[0] != 0x00 && entry[0] != 0x80)
            return false;
        placed = placed || (entry[4] != 0 && Long(entry + 8) != 0 && Long(entry + 12) != 0);
    }
    return placed;
}

constexpr bool IsFatPartitionType(unsigned type)
{
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
}

// The first primary FAT12 or FAT16 partition that lies on the disk: its
// offset and size in bytes, or false.
bool FirstFatPartition(const unsigned char* sector, std::uint64_t disk_size, std::uint64_t& offset, std::uint64_t& size)
{
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned char* entry = sector + PartitionTable + i * PartitionEntrySize;
        std::uint64_t first = Long(entry + 8), count = Long(entry + 12);
        if (!IsFatPartitionType(entry[4]) || first == 0 || count == 0 || (first + count) * 512 > disk_size)
            continue;
        offset = first * 512;
        size = count * 512;
        return true;
    }
    return false;
}

// The file system's parts placed from the start of the handle.
void MoveBy(FatGeometry& g, std::uint64_t start)
{
    g.fat_offset += start;
    g.root_offset += start;
    g.data_offset += start;
}

} // namespace

bool FindFatPartition(
    std::span<const unsigned char> head, std::uint64_t disk_size, std::uint64_t& offset, std::uint64_t& size)
{
    return IsPartitionTable(head.data(), head.size()) && FirstFatPartition(head.data(), disk_size, offset, size);
}

bool IsFatMediumHead(std::span<const unsigned char> head, std::uint64_t size)
{
    BootSectorCheck check = CheckBootSector(head, size);
    if (check.verdict == BootSectorVerdict::Fat)
        return true;
    // A FAT32 file system is not read, but it is a disk all the same: its
    // parameters are sane up to the FAT's size, which FAT32 keeps in 32 bits.
    const BootSectorProblem problem = check.problem.boot_problem;
    if (check.verdict == BootSectorVerdict::NotFat &&
        ((problem == BootSectorProblem::Fat32OrNone && Long(head.data() + 36) != 0) ||
            problem == BootSectorProblem::Fat32ByClusters))
        return true;
    // A hard disk with a FAT partition of any kind, whether or not it lies
    // whole on the image.
    if (!IsPartitionTable(head.data(), head.size()))
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        unsigned type = head[PartitionTable + i * PartitionEntrySize + 4];
        if (IsFatPartitionType(type) || type == 0x0B || type == 0x0C)
            return true;
    }
    return false;
}

std::int64_t ReadMediumSome(
    const FatMedium& medium, void* bytes, std::size_t count, std::uint64_t offset, FatFailure& failure)
{
    for (;;) {
        ssize_t got = pread(medium.handle, bytes, count, static_cast<off_t>(offset));
        if (got >= 0)
            return got;
        if (errno == EINTR && medium.read_again_after_interruption != nullptr && medium.read_again_after_interruption())
            continue;
        failure = HostFailure(errno);
        return -1;
    }
}

bool ReadMedium(const FatMedium& medium, void* bytes, std::size_t count, std::uint64_t offset, FatFailure& failure)
{
    // A device may give a read in pieces; a file gives all it has.
    std::size_t done = 0;
    while (done < count) {
        std::int64_t got =
            ReadMediumSome(medium, static_cast<unsigned char*>(bytes) + done, count - done, offset + done, failure);
        if (got < 0)
            return false;
        if (got == 0) {
            failure = FatFailure();
            failure.fault = FatFault::CutShort;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

FatOpening OpenFatMedium(FatMedium& medium, int handle, FatFailure& failure)
{
    medium.handle = handle;
    medium.geometry = FatGeometry();
    medium.start = 0;
    if (!SizeOf(handle, medium.size, failure))
        return FatOpening::Failed;
    unsigned char head[ImageHeadSize];
    std::size_t wanted = medium.size < sizeof head ? static_cast<std::size_t>(medium.size) : sizeof head;
    std::int64_t got = ReadMediumSome(medium, head, wanted, 0, failure);
    if (got < 0)
        return FatOpening::Failed;
    BootSectorCheck check = CheckBootSector(std::span(head, static_cast<std::size_t>(got)), medium.size);
    if (check.verdict != BootSectorVerdict::Fat && IsPartitionTable(head, static_cast<std::size_t>(got))) {
        std::uint64_t partition_size = 0;
        if (!FirstFatPartition(head, medium.size, medium.start, partition_size)) {
            failure = FatFailure();
            failure.fault = FatFault::NoFatPartition;
            return FatOpening::Failed;
        }
        got = ReadMediumSome(medium, head, sizeof head, medium.start, failure);
        if (got < 0)
            return FatOpening::Failed;
        check = CheckBootSector(std::span(head, static_cast<std::size_t>(got)), partition_size);
        if (check.verdict == BootSectorVerdict::NotABootSector) {
            // The partition's first sector is no boot sector at all.
            check.verdict = BootSectorVerdict::NotFat;
            check.problem = FatFailure();
            check.problem.fault = FatFault::NoFatPartition;
        }
        MoveBy(check.geometry, medium.start);
    }
    if (check.verdict == BootSectorVerdict::NotABootSector)
        return FatOpening::NotAMedium;
    if (check.verdict == BootSectorVerdict::NotFat) {
        failure = check.problem;
        return FatOpening::Failed;
    }
    medium.geometry = check.geometry;
    if (medium.size < medium.geometry.DataEnd()) {
        failure = FatFailure();
        failure.fault = FatFault::MediumCutShort;
        failure.value = medium.size;
        failure.limit = medium.geometry.DataEnd();
        return FatOpening::Failed;
    }
    std::memset(medium.table, 0, sizeof medium.table);
    std::memset(medium.visited, 0, sizeof medium.visited);
    if (!ReadMedium(medium, medium.table, medium.geometry.fat_bytes, medium.geometry.fat_offset, failure))
        return FatOpening::Failed;
    return FatOpening::Opened;
}

} // namespace mirvel
