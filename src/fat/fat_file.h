// A file of a FAT medium, read through its cluster chain from its start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fat/fat_chain.h"
#include "fat/fat_directory.h"
#include "fat/fat_failure.h"
#include "fat/fat_medium.h"

namespace mirvel {

// A file of a medium, and how far it has been read.
struct FatFileReader {
    FatMedium* medium = nullptr;
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0; // bytes read so far
    FatChainWalk chain;       // reached as far as the cluster that holds the byte at offset
};

// The file that entry, found in a directory of medium, names; not read yet.
FatFileReader FatFileOf(FatMedium& medium, const FatDirectoryEntry& entry);

// Starts reading the file at its start; false when its first cluster is
// not on the disk or another chain went through it. An empty file needs no
// cluster, whatever its entry names.
bool OpenFatFile(FatFileReader& file, FatFailure& failure);

// Reads up to count bytes at the file's offset, following its cluster
// chain only as far as the bytes asked for: the bytes given (count unless
// the file ends first), 0 at its end, -1 after a failure (damage of the
// chain met on the way, the medium cut short, a failed read).
std::int64_t ReadFatFile(FatFileReader& file, void* bytes, std::size_t count, FatFailure& failure);

} // namespace mirvel
