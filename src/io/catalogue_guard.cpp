#include "io/catalogue_guard.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fat/fat_medium.h"
#include "io/host_path.h"
#include "io/pending_error.h"
#include "io/stop_signals.h"

namespace mirvel {

namespace {

// The status of the first part of host_path that is no directory (the
// medium a search reads, see medium_search.h), or false.
bool SourceMediumStatus(const HostPath& host_path, struct stat& status)
{
    char part[PATH_MAX];
    std::size_t length = host_path.length;
    for (std::size_t end = 1; end <= length; ++end) {
        if ((end < length && host_path.bytes[end] != '/') || host_path.bytes[end - 1] == '/')
            continue;
        std::memcpy(part, host_path.bytes, end);
        part[end] = '\0';
        if (stat(part, &status) != 0)
            return false;
        if (!S_ISDIR(status.st_mode))
            return S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
    }
    return false;
}

bool HoldsFatMedium(const char* path, const struct stat& status)
{
    int handle = RetryInterrupted([&] { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (handle < 0)
        return false;
    unsigned char head[ImageHeadSize];
    ssize_t got = RetryInterrupted([&] { return pread(handle, head, sizeof head, 0); });
    close(handle);
    return got > 0 &&
        IsFatMediumHead(std::span(head, static_cast<std::size_t>(got)), static_cast<std::uint64_t>(status.st_size));
}

} // namespace

void RefuseDisketteAsCatalogue(const PathText& catalogue_path, const PathText& source_path)
{
    if (ErrorPending())
        return;
    HostPath catalogue = TranslateDosPath(catalogue_path);
    struct stat status;
    if (!catalogue.valid() || stat(catalogue.bytes, &status) != 0)
        return; // nothing there yet, or the opening says what is wrong
    // Only a medium is refused: a block device, or a file that holds a FAT
    // file system. The same file as /S matters only where /S reads it as a
    // medium; a text file that is no diskette has nothing to read, as on
    // DOS, and may take the closing line like any catalogue.
    const bool block_device = S_ISBLK(status.st_mode);
    if (!block_device && !(S_ISREG(status.st_mode) && HoldsFatMedium(catalogue.bytes, status)))
        return;
    HostPath source = TranslateDosPath(source_path);
    struct stat medium;
    const bool same_file = source.valid() && SourceMediumStatus(source, medium) && medium.st_dev == status.st_dev &&
        medium.st_ino == status.st_ino;
    const char* reason = same_file ? "it is the diskette being read (/S), not a text file; nothing written"
        : block_device             ? "it is a block device (a drive), not a text file; nothing written"
                                   : "it holds a FAT file system (a diskette image), not a text file; nothing written";
    SetErrorCode(CodeAccessDenied, OperationOpen, 0, "catalogue", catalogue.bytes, reason);
}

} // namespace mirvel
