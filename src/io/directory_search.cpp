#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/diagnostics.h"
#include "io/host_errors.h"
#include "io/host_path.h"
#include "io/pending_error.h"
#include "io/platform_services.h"
#include "io/stop_signals.h"
#include "text/cp437.h"
#include "text/wildcards.h"

namespace {

static_assert(alignof(std::max_align_t) >= alignof(dirent64), "the listing holds dirent64 records");

constexpr const char* Subject = "source directory";

bool MatchesPattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    if (MatchesWildcards(pattern, name))
        return true;
    // As on DOS, an extension of ".*" also matches a name without a dot, so
    // "*.*" matches every name.
    return pattern.size() >= 2 && Slice(pattern, pattern.size() - 2) == ".*" &&
        MatchesWildcards(Slice(pattern, 0, pattern.size() - 2), name);
}

// Regular files only, following symbolic links; a broken link is not one.
// A name that is not UTF-8 comes from a driver that passes a FAT disk's own
// bytes, and such a driver may list a name it cannot open: it must show
// that it is there, as a link must.
bool IsRegularFile(int directory, const dirent64& record, bool utf8_name)
{
    if (record.d_type == DT_REG && utf8_name)
        return true;
    if (record.d_type != DT_REG && record.d_type != DT_LNK && record.d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    return fstatat(directory, record.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

void EndSearch(DirectorySearch& search)
{
    if (search.Handle >= 0)
        close(search.Handle);
    search.Handle = -1;
    search.Position = search.End = 0;
}

void FailListing(DirectorySearch& search, int error, const char* directory)
{
    FailedOperation operation = search.FirstBlockRead ? OperationFindNext : OperationFindFirst;
    if (error == EINTR && InterruptionCode() != 0)
        SetErrorCode(InterruptionCode(), operation);
    else
        SetErrorCode(CodeForHostError(error, directory), operation, error, Subject, directory);
}

bool NextListingRecord(DirectorySearch& search, const dirent64*& record)
{
    if (search.Position == search.End) {
        ssize_t count =
            RetryInterrupted([&] { return getdents64(search.Handle, search.Listing, sizeof search.Listing); });
        if (count < 0) {
            char directory[64];
            std::snprintf(directory, sizeof directory, "/proc/self/fd/%d", search.Handle);
            char resolved[PATH_MAX];
            ssize_t length = readlink(directory, resolved, sizeof resolved - 1);
            int error = errno;
            resolved[length > 0 ? length : 0] = '\0';
            FailListing(search, error, resolved);
            return false;
        }
        search.FirstBlockRead = true;
        if (count == 0)
            return false;
        search.Position = 0;
        search.End = static_cast<std::size_t>(count);
    }
    record = reinterpret_cast<const dirent64*>(search.Listing + search.Position);
    search.Position += record->d_reclen;
    return true;
}

} // namespace

bool FindNext(DirectorySearch& search, DirectoryEntry& entry)
{
    if (search.Handle < 0)
        return false;
    const dirent64* record;
    while (NextListingRecord(search, record)) {
        std::string_view name = record->d_name;
        // Names that begin with "." are the host's hidden files.
        if (name.empty() || name[0] == '.' || !MatchesPattern(search.NamePattern, name))
            continue;
        if (!IsRegularFile(search.Handle, *record, IsUtf8(name)))
            continue;
        entry.FullName = name;
        entry.Name = Cp437NameOf(name);
        entry.DirectoryHandle = search.Handle;
        return true;
    }
    EndSearch(search);
    return false;
}

bool FindFirst(DirectorySearch& search, const PathText& pattern, DirectoryEntry& entry)
{
    EndSearch(search);
    search.FirstBlockRead = false;
    HostPath host_path = TranslateDosPath(pattern);
    if (host_path.problem == HostPathProblem::NoDrive) {
        // A drive nobody set up is not there, like a missing directory. The
        // reason names the drive: a path that is the drive alone is not
        // said again before it.
        std::string_view dos = pattern.text;
        std::size_t separator = dos.rfind('\\');
        int shown = static_cast<int>(separator == std::string_view::npos ? dos.size() : separator);
        if (shown == 2 && dos[1] == ':')
            Diagnose("%s; nothing catalogued", HostPathReason(host_path));
        else
            Diagnose("%.*s: %s; nothing catalogued", shown, dos.data(), HostPathReason(host_path));
        return false;
    }
    if (!host_path.valid()) {
        SetErrorCode(CodePathNotFound, OperationFindFirst, 0, Subject, pattern.text, HostPathReason(host_path));
        return false;
    }
    // The pattern's last part is the name pattern; the rest is the directory.
    char* last_slash = std::strrchr(host_path.bytes, '/');
    const char* directory = ".";
    if (last_slash != nullptr) {
        search.NamePattern = std::string_view(last_slash + 1);
        if (last_slash == host_path.bytes)
            last_slash[1] = '\0';
        else
            *last_slash = '\0';
        directory = host_path.bytes;
    } else {
        search.NamePattern = std::string_view(host_path.bytes, host_path.length);
    }
    search.Handle = RetryInterrupted([&] { return open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (search.Handle < 0) {
        int error = errno;
        // A directory that is not there ends the walk quietly, as the DOS
        // search does; every other failure would report a disk never read
        // as catalogued.
        if (error == ENOENT || error == ENOTDIR)
            Diagnose("%s: no such directory; nothing catalogued", directory);
        else
            FailListing(search, error, directory);
        return false;
    }
    return FindNext(search, entry);
}
