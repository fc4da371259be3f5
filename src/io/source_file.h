// A file the directory search found, on the host or on a medium: how it is
// opened, read and closed, so that a text file reads either the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fat/fat_file.h"
#include "io/pending_error.h"
#include "io/text_file.h"

namespace mirvel {

struct MediumListing;

enum class SourceKind : std::uint8_t {
    HostDirectory, // a file of a host directory, opened through the directory
    Medium,        // a file of a FAT medium, read through its cluster chain
};

struct SourceFile {
    SourceKind kind = SourceKind::HostDirectory;
    // A host directory's file: the open directory it was listed in.
    int directory_handle = -1;
    // A medium's file: the medium's listing, and where the file's bytes lie.
    MediumListing* medium = nullptr;
    FatFileReader medium_file;
};

// Opens the source file that file names for reading at its start: the
// handle to read, or -1 after a failure, which sets its code.
int OpenSourceFile(TextFile& file, FailedOperation operation);

// Reads up to count bytes on from where the reading is, as read(2) does:
// the bytes given, 0 at the end, or -1 with errno for a host failure. A
// failure on a medium sets its code itself and also gives -1.
std::int64_t ReadSourceFile(TextFile& file, void* bytes, std::size_t count);

// Closes the source file; 0, or -1 with errno after a failed close.
int CloseSourceFile(TextFile& file);

} // namespace mirvel
