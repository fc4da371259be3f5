// A FAT12 or FAT16 medium read directly and only read: an image file or a
// block device, over a handle the caller opened. Every read is a pread on
// that one handle into a buffer the caller gives; the first FAT is kept in
// the record, so nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "fat/fat_boot_sector.h"
#include "fat/fat_failure.h"

namespace mirvel {

// A FAT16's 65,526 entries of two bytes; a FAT12 needs far less.
inline constexpr std::size_t FatTableCapacity = 131072;
// One bit for every cluster a FAT16 can number.
inline constexpr std::size_t ClusterBitmapBytes = 65536 / 8;

struct FatMedium {
    int handle = -1;
    // The file system's parts, as offsets from the start of the handle.
    FatGeometry geometry;
    std::uint64_t size = 0;  // the bytes the handle holds
    std::uint64_t start = 0; // where the file system starts: 0, or its partition's offset
    // Asked when a read is interrupted by a signal: true reads again, false
    // (or none given) gives the interruption back as a host error, EINTR.
    bool (*read_again_after_interruption)() = nullptr;
    unsigned char table[FatTableCapacity] = {};
    // The clusters any chain has gone through since the medium was opened:
    // no cluster is read through two chains, so reading costs at most
    // about what the medium holds, whatever its directories say.
    unsigned char visited[ClusterBitmapBytes] = {};
};

enum class FatOpening : std::uint8_t {
    NotAMedium, // its first sector is no boot sector: no FAT medium at all
    Opened,
    Failed, // a damaged file system or a failed read: failure says which
};

// Reads the medium on handle (a regular file or a block device, open for
// reading): checks the boot sector and the size, and reads the first FAT.
// A whole disk with an MBR partition table is read as its first primary
// FAT12 or FAT16 partition (types 01h, 04h, 06h, 0Eh); a table without one
// fails with NoFatPartition. No cluster has been visited yet.
// The handle stays the caller's, whatever the result.
FatOpening OpenFatMedium(FatMedium& medium, int handle, FatFailure& failure);

// Whether the first bytes of a file of size bytes (up to ImageHeadSize of
// them) are those of a FAT medium: a FAT12, FAT16 or FAT32 boot sector with
// sane parameters, or a partition table with a FAT partition.
bool IsFatMediumHead(std::span<const unsigned char> head, std::uint64_t size);

// Where the first primary FAT12 or FAT16 partition lies, in bytes, when
// the first bytes of a disk of disk_size bytes are a partition table.
bool FindFatPartition(
    std::span<const unsigned char> head, std::uint64_t disk_size, std::uint64_t& offset, std::uint64_t& size);

// Reads count bytes at offset into bytes; false after a failure, or when
// the medium ends first (CutShort).
bool ReadMedium(const FatMedium& medium, void* bytes, std::size_t count, std::uint64_t offset, FatFailure& failure);

// Reads up to count bytes at offset; the count read, or -1 after a failure.
std::int64_t ReadMediumSome(
    const FatMedium& medium, void* bytes, std::size_t count, std::uint64_t offset, FatFailure& failure);

} // namespace mirvel
