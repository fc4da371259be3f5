// The directories of a FAT medium: their entries in on-disk order, the
// short names with their own code page 437 bytes, and paths inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fat/fat_chain.h"
#include "fat/fat_failure.h"
#include "fat/fat_medium.h"
#include "text/bounded_text.h"

namespace mirvel {

// The attribute byte of a directory entry.
enum FatAttribute : std::uint8_t {
    FatReadOnly = 0x01,
    FatHidden = 0x02,
    FatSystem = 0x04,
    FatVolumeLabel = 0x08,
    FatDirectoryFlag = 0x10,
    FatArchive = 0x20,
    // A piece of a long name: read-only, hidden, system and label at once.
    FatLongNamePiece = 0x0F,
};

// One entry of a directory, as it stands on the disk.
struct FatDirectoryEntry {
    // Eight bytes of name and three of extension, padded with blanks; a
    // first byte 0x05 stands for 0xE5, which marks a deleted entry, and is
    // given back as 0xE5.
    unsigned char name[11] = {};
    std::uint8_t attributes = 0;
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;
};

// A directory being read: the root directory's own region, or the chain
// of a subdirectory, a block at a time.
struct FatDirectory {
    bool root = true;
    FatChainWalk chain;            // the subdirectory's chain, as far as it is read
    std::uint64_t next_offset = 0; // where the next block starts on the medium
    std::uint32_t left = 0;        // bytes of the root, or of the cluster, not read yet
    bool ended = false;            // an entry never used ended it
    std::size_t position = 0;
    std::size_t end = 0;
    unsigned char block[4096] = {};
};

// Starts reading the directory whose chain starts at first_cluster, 0 for
// the root. A subdirectory's chain is followed only as far as the listing
// goes, and it counts among the clusters visited unless marks_visited is
// false; false when its first cluster is no cluster to read.
bool OpenFatDirectory(FatMedium& medium, FatDirectory& directory, std::uint32_t first_cluster, FatFailure& failure,
    bool marks_visited = true);

// The next entry in use, in the directory's order: deleted entries are
// passed over, and the first entry that was never used ends the directory.
// False at the end, or after a failed read (failure.failed()).
bool NextFatEntry(FatMedium& medium, FatDirectory& directory, FatDirectoryEntry& entry, FatFailure& failure);

// What the DOS search with the attribute mask 0x20 yields: ordinary files,
// read-only and archive ones included; never hidden or system files,
// directories, the volume label or the pieces of long names.
constexpr bool IsOrdinaryFile(const FatDirectoryEntry& entry)
{
    return (entry.attributes & (FatHidden | FatSystem | FatVolumeLabel | FatDirectoryFlag)) == 0;
}

// The short name as DOS shows it: the name without its trailing blanks,
// then, when there is an extension, a "." and the extension without its.
Text ShortNameOf(const FatDirectoryEntry& entry);

enum class DirectoryLookup : std::uint8_t { Found, NotFound, Failed };

// The first cluster (0: the root) of the directory that path names on the
// medium, its parts separated by "/". A part is matched against the short
// names of the subdirectories, hidden ones too, in either case (upper-cased
// as DOS did file names, cp437_file_names.h), and as DOS cuts it: 8 characters, "." and 3; a
// part in UTF-8 is read as the code page 437 characters it spells. "."
// and empty parts stand for the directory they are in. NotFound when a
// part is not there or not a directory; Failed after a read or a damaged
// chain, and failure.where is then the part of path whose directory failed.
// The lookup's chains do not count among the clusters visited.
DirectoryLookup FindFatDirectory(
    FatMedium& medium, std::string_view path, std::uint32_t& first_cluster, FatFailure& failure);

} // namespace mirvel
