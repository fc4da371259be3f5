// The directory search on a FAT medium (a diskette image, a FAT16 volume):
// the DOS search itself, on the medium's own directory, instead of the
// host's listing.
#pragma once

#include <climits>
#include <cstdint>
#include <string_view>

#include "fat/fat_directory.h"
#include "fat/fat_failure.h"
#include "fat/fat_file.h"
#include "fat/fat_medium.h"
#include "io/pending_error.h"
#include "text/bounded_text.h"

namespace mirvel {

// A medium being searched: its handle and first FAT, the directory being
// listed, and the one file of it being read.
struct MediumListing {
    FatMedium medium;
    FatDirectory directory;
    FatFileReader reading;
    // What the medium is ("disk image", "diskette drive"), its host path,
    // and the directory inside it, for messages.
    const char* role = "disk image";
    char path[PATH_MAX] = {};
    Text inside;
};

enum class MediumSearchStart : std::uint8_t {
    NotAMedium, // nothing on the way to directory is a medium
    Started,    // the search is in the medium's directory
    NotThere,   // the directory is not on the medium: absence says why
    Failed,     // the medium cannot be opened or read, or it is damaged: a code is set
};

// Starts the search of the host path directory, which the host cannot open
// as a directory, on the medium that a part of it names: the first part
// that is a regular file or a block device, when its first sector is a FAT
// boot sector or a partition table. The rest of the path is the directory
// on the medium. absence says why for NotThere: the directory is not on
// the medium, or the file is neither a directory nor a FAT medium.
MediumSearchStart StartMediumSearch(
    MediumListing& listing, const char* directory, char* absence, std::size_t absence_size);

// The next ordinary file of the medium's directory, in the directory's
// order. False at the end, or after a failure, which sets its code.
bool NextOnMedium(MediumListing& listing, FatDirectoryEntry& entry, FailedOperation operation);

// Closes the medium, if the listing has one open.
void EndMediumSearch(MediumListing& listing);

// Sets the code for a failure met on the medium: a host error as the host
// error it is, any damage as 162, naming what (a name on the medium, or
// empty) with what was wrong.
void FailOnMedium(
    const MediumListing& listing, FailedOperation operation, const FatFailure& failure, std::string_view what);

} // namespace mirvel
