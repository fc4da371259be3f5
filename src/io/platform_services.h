// The platform services of the catalogue run: the directory search, file
// attributes and whether a file exists, and today's date. (The run's lock
// on the catalogue is run_lock.h.)
#pragma once

#include <cstddef>
#include <cstdint>

#include <climits>

#include "io/medium_search.h"
#include "io/source_file.h"
#include "io/text_file.h"
#include "text/bounded_text.h"
#include "text/path_text.h"
#include "text/text_helpers.h"

namespace mirvel {

// One result of the directory search.
struct DirectoryEntry {
    // The short name the catalogue shows: the host name's first 12
    // characters in code page 437 (cp437.h), control characters "?".
    BoundedText<12> Name;
    // The host name byte for byte; the file is opened by it, and the ".EXE"
    // and catalogue tests are made on it.
    Text FullName;
    // How the file is opened and read: through the open directory it was
    // found in (rather than by walking its whole path again), or through
    // its chain on the medium.
    mirvel::SourceFile Source;
};

// A host directory's listing, read in large blocks into the record itself,
// so a directory of any size costs the same memory.
struct HostListing {
    int Handle = -1;
    alignas(std::max_align_t) unsigned char Records[32768] = {};
    std::size_t Position = 0;
    std::size_t End = 0;
};

// Where a search lists: decided once, when it starts.
enum class SearchSource : std::uint8_t { None, HostDirectory, Medium };

// A search in progress, on a host directory or on a medium.
struct DirectorySearch {
    SearchSource Source = SearchSource::None;
    BoundedText<MaxTextLength> NamePattern;
    bool FirstBlockRead = false;
    HostListing Host;
    mirvel::MediumListing Medium;
    // Why a search that found nothing had nothing there to look at (the
    // directory is missing, the drive is not set up), or empty.
    char Absence[PATH_MAX + 128] = {};
};

// Starts a search for the ordinary files that match the DOS-form pattern
// (for example "a:\*.*"), and yields the first. False when nothing matches.
// A directory that is not there (or a drive without its directory) ends the
// search with no code set and the reason in Absence; any other failure to
// open or read the listing sets its code (operation find first). A regular
// file in the directory's place, or in place of one of the directories
// above it, whose first sector is a FAT boot sector is a disk image, and
// the search is made on the image (medium_search.h).
bool FindFirst(DirectorySearch& search, const PathText& pattern, DirectoryEntry& entry);

// Yields the next entry of the search. False when there are no more; a
// listing that fails half way sets its code (operation find next).
bool FindNext(DirectorySearch& search, DirectoryEntry& entry);

// Ends the search, closing what it holds open.
void EndDirectorySearch(DirectorySearch& search);

// Names the file the search found, in directory (DOS form), for opening.
void AssignFoundFile(TextFile& file, const PathText& directory, const DirectoryEntry& entry, const char* role);

// File attributes as DOS keeps them; only these two are ever set.
enum FileAttribute : std::uint8_t {
    AttributeReadOnly = 0x01,
    AttributeArchive = 0x20,
};

// Archive alone makes a regular file writable (like "chmod +w" under the
// umask), read-only alone takes every write permission away. Anything that is
// not a regular file is left alone, and failures are ignored.
void SetFileAttributes(const PathText& dos_path, FileAttribute attribute);

// True when anything at all is found at the DOS-form path.
bool FileExists(const PathText& dos_path);

// Today's local date, weekday included.
CalendarDate TodaysDate();

// The 11-character stamp of today's date.
Text DateStamp();

} // namespace mirvel
