// The image file itself: opening it, its first FAT, cluster chains and the
// reading of a file through its chain.
#include "io/fat_image.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "io/host_errors.h"
#include "io/stop_signals.h"

namespace {

constexpr const char* Subject = "disk image";

// The reason of the last damage found, kept until the stop shows it.
char damage_reason[512];

// A read broken off by a stop request records the interruption's own code, without blaming the
// image. Other errors are translated from errno, which callers must pass before another call
// changes it.
void FailHostRead(const FatImage& image, FailedOperation operation, int error)
{
    if (error == EINTR && InterruptionCode() != 0)
        SetErrorCode(InterruptionCode(), operation);
    else
        SetErrorCode(CodeForHostError(error, image.path), operation, error, Subject, image.path);
}

// What a FAT entry says of the cluster after the one it belongs to.
enum class Link : std::uint8_t { Next, End, Free, Bad, Outside };

// The FAT's width decides: 0xFF8 ends a FAT12 chain but can be an ordinary cluster number on
// FAT16. The value 1, and numbers past the last cluster but below the bad mark, are Outside.
Link KindOf(const FatGeometry& g, std::uint32_t value)
{
    std::uint32_t bad = g.fat12 ? 0xFF7 : 0xFFF7;
    if (value > bad)
        return Link::End;
    if (value == bad)
        return Link::Bad;
    if (value == 0)
        return Link::Free;
    return value >= 2 && value <= g.cluster_count + 1 ? Link::Next : Link::Outside;
}

std::uint32_t EntryOf(const FatImage& image, std::uint32_t cluster)
{
    const unsigned char* table = image.table;
    if (image.geometry.fat12) {
        // Two 12-bit entries share three bytes. Cluster 5 starts at byte 7 and takes the upper 12
        // bits of the pair, so bytes 60 00 give 6; an even cluster takes the lower 12.
        std::size_t at = cluster + cluster / 2;
        unsigned pair = table[at] | static_cast<unsigned>(table[at + 1]) << 8;
        return cluster % 2 != 0 ? pair >> 4 : pair & 0xFFF;
    }
    return table[2 * std::size_t {cluster}] | static_cast<std::uint32_t>(table[2 * std::size_t {cluster} + 1]) << 8;
}

// Numbering starts at 2, so 10 clusters are numbers 2 to 11.
bool OnTheDisk(const FatGeometry& g, std::uint32_t cluster) { return cluster >= 2 && cluster <= g.cluster_count + 1; }

} // namespace

// A cluster below 2 would wrap around in the subtraction. With 1024-byte clusters, cluster 5
// begins 3072 bytes after data_offset.
std::uint64_t ClusterOffset(const FatGeometry& g, std::uint32_t cluster)
{
    return g.data_offset + std::uint64_t {cluster - 2} * g.cluster_size;
}

// Free, bad and outside links also give 0 and so look like a normal end; only a chain that passed
// ChainFault may be followed with this.
std::uint32_t NextInChain(const FatImage& image, std::uint32_t cluster)
{
    std::uint32_t next = EntryOf(image, cluster);
    return KindOf(image.geometry, next) == Link::Next ? next : 0;
}

bool ReadImageExactly(
    const FatImage& image, void* bytes, std::size_t count, std::uint64_t offset, FailedOperation operation)
{
    ssize_t got = RetryInterrupted([&] { return pread(image.handle, bytes, count, static_cast<off_t>(offset)); });
    if (got < 0) {
        FailHostRead(image, operation, errno);
        return false;
    }
    // A short count is taken as the end of the image and is not retried.
    if (static_cast<std::size_t>(got) < count) {
        FailDamagedImage(image, operation, {}, "the image is cut short");
        return false;
    }
    return true;
}

ImageOpening OpenFatImage(FatImage& image, int handle, const char* host_path, FailedOperation operation)
{
    image.handle = handle;
    // Set before the first check, since the failure messages below name the image by this path.
    std::snprintf(image.path, sizeof image.path, "%s", host_path);
    image.inside = Text();
    struct stat status;
    if (fstat(handle, &status) != 0) {
        // Recorded before the close, which may change errno.
        FailHostRead(image, operation, errno);
        CloseFatImage(image);
        return ImageOpening::Failed;
    }
    unsigned char head[ImageHeadSize];
    ssize_t got = RetryInterrupted([&] { return pread(handle, head, sizeof head, 0); });
    if (got < 0) {
        FailHostRead(image, operation, errno);
        CloseFatImage(image);
        return ImageOpening::Failed;
    }
    auto image_size = static_cast<std::uint64_t>(status.st_size);
    // A file shorter than the head is judged by the bytes that were read, not by the rest of the
    // buffer.
    BootSectorCheck check = CheckBootSector(std::span(head, static_cast<std::size_t>(got)), image_size);
    // No code is set here, so the caller can still treat the path as something other than an
    // image.
    if (check.verdict == BootSectorVerdict::NotABootSector) {
        CloseFatImage(image);
        return ImageOpening::NotAnImage;
    }
    if (check.verdict == BootSectorVerdict::NotFat) {
        FailDamagedImage(image, operation, {}, check.problem);
        CloseFatImage(image);
        return ImageOpening::Failed;
    }
    image.geometry = check.geometry;
    if (image_size < image.geometry.DataEnd()) {
        std::snprintf(damage_reason, sizeof damage_reason,
            "the image is cut short: it holds %" PRIu64 " bytes, its file system %" PRIu64, image_size,
            image.geometry.DataEnd());
        SetErrorCode(CodeGeneralFailure, operation, 0, Subject, image.path, damage_reason);
        CloseFatImage(image);
        return ImageOpening::Failed;
    }
    // Only fat_bytes of the table are read below. Without the clearing, entries of an image opened
    // earlier in the same object could remain behind them.
    std::memset(image.table, 0, sizeof image.table);
    if (!ReadImageExactly(image, image.table, image.geometry.fat_bytes, image.geometry.fat_offset, operation)) {
        CloseFatImage(image);
        return ImageOpening::Failed;
    }
    return ImageOpening::Opened;
}

void CloseFatImage(FatImage& image)
{
    if (image.handle >= 0)
        close(image.handle);
    // Makes a second call do nothing, rather than close a descriptor number that has since been
    // given to another file.
    image.handle = -1;
}

const char* ChainFault(const FatImage& image, std::uint32_t first_cluster, std::uint64_t size)
{
    const FatGeometry& g = image.geometry;
    if (!OnTheDisk(g, first_cluster))
        return "its cluster chain starts outside the disk";
    // Counts the clusters seen, the first included. With 1024-byte clusters, a chain of two holds
    // 2048 bytes and is too short for a size of 2500. On a disk of three clusters, 2 to 3 to 4 and
    // back to 2 brings the count to 4, which proves a loop without marking visited clusters.
    std::uint64_t clusters = 1;
    for (std::uint32_t cluster = first_cluster;;) {
        std::uint32_t next = EntryOf(image, cluster);
        switch (KindOf(g, next)) {
        case Link::End:
            // A chain may hold more than its size needs, never less.
            if (clusters * g.cluster_size < size)
                return "its cluster chain ends before the file does";
            return nullptr;
        case Link::Free: return "its cluster chain runs into a free cluster";
        case Link::Bad: return "its cluster chain runs into a cluster marked bad";
        case Link::Outside: return "its cluster chain leaves the disk";
        case Link::Next: break;
        }
        // No chain holds more clusters than the disk: this one goes round.
        if (++clusters > g.cluster_count)
            return "its cluster chain loops";
        cluster = next;
    }
}

void FailDamagedImage(const FatImage& image, FailedOperation operation, std::string_view what, const char* fault)
{
    // The name is a view that need not end in a zero byte, so its length goes into the format.
    // Text beyond the buffer is cut off.
    if (what.empty())
        std::snprintf(damage_reason, sizeof damage_reason, "%s", fault);
    else
        std::snprintf(
            damage_reason, sizeof damage_reason, "%.*s: %s", static_cast<int>(what.size()), what.data(), fault);
    SetErrorCode(CodeGeneralFailure, operation, 0, Subject, image.path, damage_reason);
}

// The caller fills in image, first_cluster and size beforehand. The reading position is reset
// here, so opening again starts from the first byte.
bool OpenFatFile(FatFileReader& file, std::string_view name, FailedOperation operation)
{
    file.offset = 0;
    file.cluster = file.first_cluster;
    file.cluster_index = 0;
    // An empty file needs no cluster, whatever its entry names.
    if (file.size == 0)
        return true;
    if (const char* fault = ChainFault(*file.image, file.first_cluster, file.size)) {
        Text named = Join(file.image->inside, name);
        FailDamagedImage(*file.image, operation, named, fault);
        return false;
    }
    return true;
}

ssize_t ReadFatFile(FatFileReader& file, void* bytes, std::size_t count)
{
    const FatImage& image = *file.image;
    const FatGeometry& g = image.geometry;
    // Works on copies that are stored back only at the end. A failure in a later cluster therefore
    // leaves the file's position as it was, although part of bytes may already be overwritten.
    std::uint32_t offset = file.offset, cluster = file.cluster, cluster_index = file.cluster_index;
    std::size_t done = 0;
    while (done < count && offset < file.size) {
        // The chain was found sound when the file was opened.
        for (std::uint32_t wanted = offset / g.cluster_size; cluster_index < wanted; ++cluster_index)
            cluster = NextInChain(image, cluster);
        std::uint32_t within = offset % g.cluster_size;
        std::size_t take = g.cluster_size - within;
        // Each round stops at the nearest of the cluster's end, the request's end and the file's
        // end. With 1024-byte clusters, 100 bytes from offset 1000 of a longer file are read as 24
        // and then 76.
        take = take < count - done ? take : count - done;
        take = take < file.size - offset ? take : file.size - offset;
        // Not retried here: an interrupted read returns -1 with EINTR and the position unchanged,
        // so the caller can repeat it.
        ssize_t got = pread(image.handle, static_cast<unsigned char*>(bytes) + done, take,
            static_cast<off_t>(ClusterOffset(g, cluster) + within));
        if (got < 0)
            return -1;
        if (static_cast<std::size_t>(got) < take) {
            errno = EIO; // the image is shorter than when it was opened
            return -1;
        }
        done += take;
        offset += static_cast<std::uint32_t>(take);
    }
    file.offset = offset;
    file.cluster = cluster;
    file.cluster_index = cluster_index;
    return static_cast<ssize_t>(done);
}
