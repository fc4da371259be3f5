// A FAT12 or FAT16 file system in an image file (a diskette image, or a
// FAT16 volume without a partition table), read directly and only read:
// its boot sector, its first FAT, cluster chains, directories in their
// on-disk order with the short names' own bytes, and the files' bytes.
//
// Every read is a pread on the image's one handle into a fixed buffer.
// A damaged image is never followed blindly: every chain is walked to its
// end, in bounded time, before anything is read through it, and a fault
// sets code 162 (general failure, as DOS met a disk it could not read)
// with one line for standard error that says what is wrong.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <sys/types.h>

#include "io/pending_error.h"
#include "text/bounded_text.h"

// Where the parts of the file system lie, as the boot sector gives them.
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

    // The end of the last cluster: the image must reach this far.
    std::uint64_t DataEnd() const { return data_offset + std::uint64_t {cluster_count} * cluster_size; }
};

// The first bytes of an image that tell what it is.
inline constexpr std::size_t BootSectorSize = 512;
inline constexpr std::size_t ImageHeadSize = 1024;

enum class BootSectorVerdict : std::uint8_t {
    NotABootSector, // no jump at its start and no 55 AA at its end: not an image
    NotFat,         // a boot sector, but of no FAT12 or FAT16 file system
    Fat,
};

struct BootSectorCheck {
    BootSectorVerdict verdict = BootSectorVerdict::NotABootSector;
    const char* problem = nullptr; // for NotFat: what is wrong
    FatGeometry geometry;
};

// Judges an image by its first bytes (up to ImageHeadSize of them) and its
// size. A DOS 1 diskette has no parameters in its boot sector; its size and
// the media byte that starts its FAT give the format.
BootSectorCheck CheckBootSector(std::span<const unsigned char> head, std::uint64_t image_size);

// A FAT16's 65,526 entries of two bytes; a FAT12 needs far less.
inline constexpr std::size_t FatTableCapacity = 131072;

struct FatImage {
    int handle = -1;
    FatGeometry geometry;
    // The image's host path, and the directory inside it, for messages.
    char path[PATH_MAX] = {};
    Text inside;
    unsigned char table[FatTableCapacity] = {};
};

enum class ImageOpening : std::uint8_t {
    NotAnImage, // not a boot sector: the file is no image, and it is closed
    Opened,
    Failed, // the image is damaged or cannot be read; the code is set
};

// Takes handle, open for reading on a regular file at host_path, as an
// image: checks the boot sector and the size, and reads the first FAT.
// A handle that is not kept (NotAnImage, Failed) is closed. Failures set
// their code for operation (code 162 for damage, the host's for a read).
ImageOpening OpenFatImage(FatImage& image, int handle, const char* host_path, FailedOperation operation);

// Closes the image's handle.
void CloseFatImage(FatImage& image);

// Reads count bytes at offset into bytes; false after a failure or when
// the image ends first, which sets the code for operation.
bool ReadImageExactly(
    const FatImage& image, void* bytes, std::size_t count, std::uint64_t offset, FailedOperation operation);

// Where cluster (2 or more) begins in the image.
std::uint64_t ClusterOffset(const FatGeometry& geometry, std::uint32_t cluster);

// The cluster after cluster in a chain already found sound, or 0 at its end.
std::uint32_t NextInChain(const FatImage& image, std::uint32_t cluster);

// The fault of the chain of what starts at first_cluster and holds size
// bytes (a directory: 0, and any length), or nullptr when it is sound: it
// must start on the disk, lead only to clusters of the disk that are in
// use, end, and hold at least the size. A chain longer than the disk loops.
const char* ChainFault(const FatImage& image, std::uint32_t first_cluster, std::uint64_t size);

// Sets code 162 for operation with "what: fault" as the reason, what being
// a name in the image's directory (or empty).
void FailDamagedImage(const FatImage& image, FailedOperation operation, std::string_view what, const char* fault);

// A file of an image, and how far it has been read.
struct FatFileReader {
    const FatImage* image = nullptr; // none: not a file of an image
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;        // bytes read so far
    std::uint32_t cluster = 0;       // the cluster that holds the byte at offset
    std::uint32_t cluster_index = 0; // its place in the chain, from 0
};

// Checks the file's chain before it is read; false after a fault, which
// sets code 162 for operation, naming the file by name.
bool OpenFatFile(FatFileReader& file, std::string_view name, FailedOperation operation);

// Reads up to count bytes at the file's offset through its cluster chain,
// as read(2) does: the bytes given (count unless the file ends first), 0 at
// its end, -1 with errno after a failure (EIO when the image has been cut
// short since it was opened). A failure leaves the offset where it was.
ssize_t ReadFatFile(FatFileReader& file, void* bytes, std::size_t count);
