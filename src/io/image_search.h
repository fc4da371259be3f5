// The directory search in a disk image: the DOS search itself, on the
// image's own directory, instead of the host's listing.
#pragma once

#include <cstdint>

#include "io/platform_services.h"

enum class ImageSearchStart : std::uint8_t {
    NotAnImage, // nothing on the way to directory is an image
    Started,    // the search is in the image's directory
    Ended,      // the directory is not in the image (a note said so), or a code is set
};

// Starts the search of the host path directory, which the host cannot open
// as a directory, in the image that a part of it names: the first part
// that is a regular file and whose first sector is a FAT boot sector. The
// rest of the path is the directory inside the image. An image that cannot
// be opened or read, or that is damaged, sets its code (find first).
ImageSearchStart StartImageSearch(DirectorySearch& search, const char* directory);

// The next ordinary file of the image's directory that matches the search
// pattern, in the directory's order. False at the end, where the image is
// closed, or after a failure, which sets its code.
bool FindNextInImage(DirectorySearch& search, DirectoryEntry& entry);

// Closes the image, if the search has one open.
void EndImageSearch(DirectorySearch& search);
