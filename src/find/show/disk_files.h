// A disk whose texts are shown: a directory (a mounted diskette, a copy)
// or a FAT diskette image or block device, decided once when it is
// opened. It is listed once, root first and then its subdirectories, and
// only read: an image's bytes are never changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "find/show/disk_limits.h"
#include "find/show/image_disk.h"

namespace mirvel {

// A file of a disk, found by its name as the catalogue holds it.
struct DiskFile {
    // Its path on the disk, the parts joined by "/": the host's bytes on a
    // directory, the short names' code page 437 bytes on an image.
    std::string path;
    // Its name as mirvel catalogued it: the short name on an image, the
    // first 12 characters (code page 437) on a directory; no trailing blanks.
    std::string name;
    std::uint64_t size = 0;
    bool in_root = false;
    ImageFileKey image_file; // where on the image
};

enum class DiskForm : std::uint8_t { Directory, Image };

struct OpenedDisk {
    std::string location; // its host path
    DiskForm form = DiskForm::Directory;
    std::string problem; // why it cannot be read; empty when it was listed
    // A subdirectory that could not be listed: a name found nowhere else
    // may be there. Empty when every one was.
    std::string subdirectory_problem;
    std::vector<DiskFile> files;
    std::unique_ptr<ImageDisk> image; // an image's
    // What the image was when it was listed: one opened again must be the same.
    struct Identity {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified_seconds = 0, modified_nanoseconds = 0;
        bool operator==(const Identity&) const = default;
    } identity;
};

// Opens and lists the disk at location; a failure is noted in problem.
void OpenDisk(OpenedDisk& disk, const std::string& location);

// The files that a catalogued name stands for: those of the root that
// bear it, or, where none does, those of the subdirectories; in either
// case, as DOS matches names.
std::vector<const DiskFile*> FilesNamed(const OpenedDisk& disk, std::string_view name);

// Whether an image disk holds its handle and FAT now, and lets them go
// (the listing stays); its next read opens it again.
bool DiskIsHeld(const OpenedDisk& disk);
void ReleaseDisk(OpenedDisk& disk);

// The file's bytes up to its DOS end (the first Ctrl-Z), or its first
// MostTextBytes, into bytes; false with the reason in problem.
bool ReadDiskText(OpenedDisk& disk, const DiskFile& file, std::string& bytes, std::string& problem);

} // namespace mirvel
