/*
 * Runs a directory search inside a FAT disk image named by part of a host path. StartImageSearch
 * splits the path at the first regular file, opens that as the image and looks up the rest as a
 * directory within it. FindNextInImage then gives one matching file per call, and closes the image
 * itself when the entries run out or a read fails. EndImageSearch closes it for a search given up
 * earlier; the InImage flag tells whether there is anything to close.
 */
#include "io/image_search.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/diagnostics.h"
#include "io/host_errors.h"
#include "io/stop_signals.h"
#include "text/ascii.h"
#include "text/wildcards.h"

namespace {

// The length of the first part of path that names a regular file, after
// directories alone; 0 when no part does.
std::size_t ImagePartLength(const char* path)
{
    char part[PATH_MAX];
    std::size_t length = std::strlen(path);
    if (length >= sizeof part)
        return 0;
    // Only ends of path parts are tested, and repeated slashes are skipped. For "/img/a.img/sub"
    // the part "/img" is a directory, so the loop goes on, and "/img/a.img" is a regular file, so
    // 10 is returned.
    for (std::size_t end = 1; end <= length; ++end) {
        if ((end < length && path[end] != '/') || path[end - 1] == '/')
            continue;
        std::memcpy(part, path, end);
        part[end] = '\0';
        struct stat status;
        if (stat(part, &status) != 0 || !(S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)))
            return 0;
        if (S_ISREG(status.st_mode))
            return end;
    }
    return 0;
}

// Until an entry has been read a failure counts as find first, afterwards as find next.
FailedOperation SearchOperation(const DirectorySearch& search)
{
    return search.FirstBlockRead ? OperationFindNext : OperationFindFirst;
}

} // namespace

ImageSearchStart StartImageSearch(DirectorySearch& search, const char* directory)
{
    std::size_t image_length = ImagePartLength(directory);
    if (image_length == 0)
        return ImageSearchStart::NotAnImage;
    char image_path[PATH_MAX];
    std::memcpy(image_path, directory, image_length);
    image_path[image_length] = '\0';
    // Not blocking: the file may have been replaced by a FIFO since.
    int handle = RetryInterrupted([&] { return open(image_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (handle < 0) {
        int error = errno;
        if (error == EINTR && InterruptionCode() != 0)
            SetErrorCode(InterruptionCode(), OperationFindFirst);
        else
            SetErrorCode(CodeForHostError(error, image_path), OperationFindFirst, error, "disk image", image_path);
        return ImageSearchStart::Ended;
    }
    struct stat status;
    // The check is repeated on the open handle, because the path may name something else than when
    // ImagePartLength looked at it.
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(handle);
        return ImageSearchStart::NotAnImage;
    }
    FatImage& image = search.Image;
    switch (OpenFatImage(image, handle, image_path, OperationFindFirst)) {
    case ImageOpening::NotAnImage: return ImageSearchStart::NotAnImage;
    case ImageOpening::Failed: return ImageSearchStart::Ended;
    case ImageOpening::Opened: break;
    }
    const char* inside = directory + image_length;
    // Extra slashes after the image name are dropped, so "a.img//sub" leaves "sub".
    while (*inside == '/')
        ++inside;
    // The directory inside, as the names of its files are shown in a message.
    if (*inside != '\0') {
        image.inside = std::string_view(inside);
        if (image.inside.view().back() != '/')
            image.inside.append("/");
    }
    std::uint32_t first_cluster = 0;
    DirectoryLookup lookup = FindFatDirectory(image, inside, first_cluster, OperationFindFirst);
    // A missing directory only gets this note and sets no code here, so the run is not stopped for
    // it.
    if (lookup == DirectoryLookup::NotFound)
        Diagnose("%s: no such directory in the disk image %s; nothing catalogued", inside, image.path);
    // The directory is opened only when the lookup found it, since first_cluster means nothing
    // otherwise. Either failure closes the image here.
    if (lookup != DirectoryLookup::Found ||
        !OpenFatDirectory(image, search.ImageDirectory, first_cluster, inside, OperationFindFirst)) {
        CloseFatImage(image);
        return ImageSearchStart::Ended;
    }
    // Set only once everything has succeeded: the failing paths above have finished with the
    // image, and EndImageSearch must not close it again.
    search.InImage = true;
    search.FirstBlockRead = false;
    return ImageSearchStart::Started;
}

bool FindNextInImage(DirectorySearch& search, DirectoryEntry& entry)
{
    FatEntry found;
    while (NextFatEntry(search.Image, search.ImageDirectory, found, SearchOperation(search))) {
        search.FirstBlockRead = true;
        if (!IsOrdinaryFile(found))
            continue;
        Text name = ShortNameOf(found);
        if (!MatchesDosPattern(search.NamePattern, name))
            continue;
        // FullName takes the name before control bytes are replaced, and Name takes it afterwards.
        entry.FullName = name;
        // A DOS name holds no control byte, a damaged directory may.
        ReplaceControlBytes(name.bytes, name.size());
        entry.Name = name;
        // There is no host directory behind this entry; its contents are reached through
        // ImageFile.
        entry.DirectoryHandle = -1;
        entry.ImageFile = FatFileReader();
        // The reader points into the search itself, so it can be used only while the search stays
        // in place and its image is open.
        entry.ImageFile.image = &search.Image;
        entry.ImageFile.first_cluster = found.first_cluster;
        entry.ImageFile.size = found.size;
        return true;
    }
    // Set here too, because a directory without entries never enters the loop.
    search.FirstBlockRead = true;
    EndImageSearch(search);
    return false;
}

// Clearing the flag makes a second call do nothing, so callers may end a search that has already
// run to its end.
void EndImageSearch(DirectorySearch& search)
{
    if (search.InImage)
        CloseFatImage(search.Image);
    search.InImage = false;
}
