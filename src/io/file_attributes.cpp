/*
 * Stands in for DOS file attributes by setting or clearing a regular file's write permission bits,
 * and tells whether a path exists.
 */
#include <sys/stat.h>

#include "io/host_path.h"
#include "io/platform_services.h"

namespace mirvel {

namespace {

// The mask can only be read by setting it, so it is zero for a moment and then put back.
mode_t CurrentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

void SetFileAttributes(const PathText& dos_path, FileAttribute attribute)
{
    HostPath host_path = TranslateDosPath(dos_path);
    if (!host_path.valid())
        return;
    struct stat status;
    // A device or a FIFO given as the catalogue is never touched.
    if (stat(host_path.bytes, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    mode_t mode = status.st_mode & 07777;
    constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
    // With a umask of 022, mode 0444 becomes 0644 here; the other branch turns 0644 into 0444.
    if (attribute == AttributeArchive)
        mode |= WriteBits & ~CurrentUmask();
    else
        mode &= ~WriteBits;
    // A refused change is ignored and sets no error code.
    static_cast<void>(chmod(host_path.bytes, mode));
}

bool FileExists(const PathText& dos_path)
{
    HostPath host_path = TranslateDosPath(dos_path);
    struct stat status;
    return host_path.valid() && stat(host_path.bytes, &status) == 0;
}

} // namespace mirvel
