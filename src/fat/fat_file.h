// A file of a FAT medium, read through its cluster chain from its start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fat/fat_directory.h"
#include "fat/fat_failure.h"
#include "fat/fat_medium.h"

namespace mirvel {

// A file of a medium, and how far it has been read.
struct FatFileReader {
    const FatMedium* medium = nullptr;
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;        // bytes read so far
    std::uint32_t cluster = 0;       // the cluster that holds the byte at offset
    std::uint32_t cluster_index = 0; // its place in the chain, from 0
};

// The file that entry, found in a directory of medium, names; not read yet.
FatFileReader FatFileOf(const FatMedium& medium, const FatDirectoryEntry& entry);

// Starts reading the file at its start, its chain checked first; false
// after a fault.
bool OpenFatFile(FatFileReader& file, FatFailure& failure);

// Reads up to count bytes at the file's offset through its cluster chain:
// the bytes given (count unless the file ends first), 0 at its end, -1
// after a failure, which leaves the offset where it was.
std::int64_t ReadFatFile(FatFileReader& file, void* bytes, std::size_t count, FatFailure& failure);

} // namespace mirvel
