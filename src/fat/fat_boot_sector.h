// The boot sector of a FAT12 or FAT16 file system: its BIOS parameter
// block, checked strictly, and where the file system's parts lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "fat/fat_failure.h"

namespace mirvel {

// Where the parts of the file system lie, as the boot sector gives them,
// in bytes from the start of the file system (a medium adds where its
// file system starts, see fat_medium.h).
struct FatGeometry {
    std::uint32_t sector_size = 0;   // bytes
    std::uint32_t cluster_size = 0;  // bytes
    std::uint64_t fat_offset = 0;    // the first FAT
    std::uint32_t fat_bytes = 0;     // the bytes of it that the clusters use
    std::uint64_t root_offset = 0;   // the root directory
    std::uint32_t root_entries = 0;  // its 32-byte entries
    std::uint64_t data_offset = 0;   // cluster 2, the first that holds data
    std::uint32_t cluster_count = 0; // clusters 2 to cluster_count + 1
    bool fat12 = false;              // 12-bit FAT entries, else 16-bit

    // The end of the last cluster: the medium must reach this far.
    std::uint64_t DataEnd() const { return data_offset + std::uint64_t {cluster_count} * cluster_size; }
};

// The first bytes of a medium that tell what it is.
inline constexpr std::size_t BootSectorSize = 512;
inline constexpr std::size_t ImageHeadSize = 1024;

enum class BootSectorVerdict : std::uint8_t {
    NotABootSector, // no jump at its start and no 55 AA at its end: not an image
    NotFat,         // a boot sector, but of no FAT12 or FAT16 file system
    Fat,
};

struct BootSectorCheck {
    BootSectorVerdict verdict = BootSectorVerdict::NotABootSector;
    FatFailure problem; // for NotFat: what is wrong, with the value rejected
    FatGeometry geometry;
};

// Judges a file system by its first bytes (up to ImageHeadSize of them)
// and its size. A DOS 1 diskette has no parameters in its boot sector; its
// size and the media byte that starts its FAT give the format.
BootSectorCheck CheckBootSector(std::span<const unsigned char> head, std::uint64_t medium_size);

} // namespace mirvel
