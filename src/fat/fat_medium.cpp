#include "fat/fat_medium.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvel {

namespace {

FatFailure HostFailure(int error)
{
    FatFailure failure;
    failure.fault = FatFault::HostError;
    failure.host_error = error;
    return failure;
}

// The bytes a regular file or a block device holds.
bool SizeOf(int handle, std::uint64_t& size, FatFailure& failure)
{
    struct stat status;
    if (fstat(handle, &status) != 0) {
        failure = HostFailure(errno);
        return false;
    }
    if (S_ISREG(status.st_mode)) {
        size = static_cast<std::uint64_t>(status.st_size);
        return true;
    }
    // A block device tells its size by where its end is.
    off_t end = lseek(handle, 0, SEEK_END);
    if (end < 0) {
        failure = HostFailure(errno);
        return false;
    }
    size = static_cast<std::uint64_t>(end);
    return true;
}

} // namespace

std::int64_t ReadMediumSome(
    const FatMedium& medium, void* bytes, std::size_t count, std::uint64_t offset, FatFailure& failure)
{
    for (;;) {
        ssize_t got = pread(medium.handle, bytes, count, static_cast<off_t>(offset));
        if (got >= 0)
            return got;
        if (errno == EINTR && medium.read_again_after_interruption != nullptr && medium.read_again_after_interruption())
            continue;
        failure = HostFailure(errno);
        return -1;
    }
}

bool ReadMedium(const FatMedium& medium, void* bytes, std::size_t count, std::uint64_t offset, FatFailure& failure)
{
    // A device may give a read in pieces; a file gives all it has.
    std::size_t done = 0;
    while (done < count) {
        std::int64_t got =
            ReadMediumSome(medium, static_cast<unsigned char*>(bytes) + done, count - done, offset + done, failure);
        if (got < 0)
            return false;
        if (got == 0) {
            failure = FatFailure();
            failure.fault = FatFault::CutShort;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

FatOpening OpenFatMedium(FatMedium& medium, int handle, FatFailure& failure)
{
    medium.handle = handle;
    medium.geometry = FatGeometry();
    if (!SizeOf(handle, medium.size, failure))
        return FatOpening::Failed;
    unsigned char head[ImageHeadSize];
    std::size_t wanted = medium.size < sizeof head ? static_cast<std::size_t>(medium.size) : sizeof head;
    std::int64_t got = ReadMediumSome(medium, head, wanted, 0, failure);
    if (got < 0)
        return FatOpening::Failed;
    BootSectorCheck check = CheckBootSector(std::span(head, static_cast<std::size_t>(got)), medium.size);
    if (check.verdict == BootSectorVerdict::NotABootSector)
        return FatOpening::NotAMedium;
    if (check.verdict == BootSectorVerdict::NotFat) {
        failure = check.problem;
        return FatOpening::Failed;
    }
    medium.geometry = check.geometry;
    if (medium.size < medium.geometry.DataEnd()) {
        failure = FatFailure();
        failure.fault = FatFault::MediumCutShort;
        failure.value = medium.size;
        failure.limit = medium.geometry.DataEnd();
        return FatOpening::Failed;
    }
    std::memset(medium.table, 0, sizeof medium.table);
    std::memset(medium.visited, 0, sizeof medium.visited);
    if (!ReadMedium(medium, medium.table, medium.geometry.fat_bytes, medium.geometry.fat_offset, failure))
        return FatOpening::Failed;
    return FatOpening::Opened;
}

} // namespace mirvel
