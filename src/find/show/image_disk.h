// A disk kept as a FAT12/FAT16 image (an image file or a block device),
// read through mirvel's own FAT reader, read-only: its files listed once,
// root first, and a file's bytes read through its cluster chain, each
// fault told in one line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirvel {

// Where a file's bytes lie on the image.
struct ImageFileKey {
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;
};

// A file of the image as its directory gives it.
struct ImageListedFile {
    std::string path; // its short names' code page 437 bytes, joined by "/"
    std::string name; // its own short name, as the catalogue holds it
    bool in_root = false;
    ImageFileKey key;
};

struct FatReading; // the FAT reader's state: large, and on the heap
struct ImageDisk {
    std::unique_ptr<FatReading> reading;
    ImageDisk();
    ~ImageDisk();
};

// Takes handle (open for reading on the image at location; it is closed
// with the image) as an image and lists its ordinary files, root first,
// then each subdirectory. False, with the reason in problem, for a file
// that holds no FAT file system or a damaged root directory; a damaged
// subdirectory is passed over, the first such reason in
// subdirectory_problem.
bool OpenImageDisk(ImageDisk& image, int handle, const std::string& location, std::vector<ImageListedFile>& files,
    std::string& problem, std::string& subdirectory_problem);

// Lets the image go, its handle closed and its FAT freed, while its
// listing stays with the caller: a query over many disks holds only a few
// open at a time. ReopenImageDisk takes it up again on handle (the same
// image, which the caller checks), its boot sector and FAT read anew.
void ReleaseImageDisk(ImageDisk& image);
bool ImageDiskIsOpen(const ImageDisk& image);
bool ReopenImageDisk(ImageDisk& image, int handle, const std::string& location, std::string& problem);

// The file's bytes; false, with the reason in problem (a damaged chain, a
// failed read), naming the file by path.
bool ReadImageFile(
    ImageDisk& image, ImageFileKey key, const std::string& path, std::string& bytes, std::string& problem);

} // namespace mirvel
