#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/diagnostics.h"
#include "io/host_errors.h"
#include "io/host_path.h"
#include "io/medium_search.h"
#include "io/pending_error.h"
#include "io/platform_services.h"
#include "io/stop_signals.h"
#include "text/cp437.h"
#include "text/locale_charset.h"
#include "text/wildcards.h"

namespace mirvel {

namespace {

static_assert(alignof(std::max_align_t) >= alignof(dirent64), "the listing holds dirent64 records");

constexpr const char* Subject = "source directory";

// The host path of an open directory, for a message.
void PathOfDirectory(int handle, char (&path)[PATH_MAX])
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    ssize_t length = readlink(link, path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
}

// A listed name that cannot be looked at is passed over: a driver that lists
// a name it cannot open (fusefat, with a name beyond ASCII), a file removed
// since the listing was read. A person watching is told which, in the
// character set the echo uses; a broken link is passed over as ever.
void NoteUnopenable(int directory, const dirent64& record, int error)
{
    struct stat link;
    if (!DiagnosticsWatched() || record.d_type == DT_LNK ||
        (fstatat(directory, record.d_name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)))
        return;
    std::string_view name = record.d_name;
    char shown[1024];
    std::size_t length = 0;
    bool as_cp437 =
        !IsUtf8(name) && LocaleTakesUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    for (char byte : name) {
        std::string_view character(&byte, 1);
        if (as_cp437 && static_cast<unsigned char>(byte) >= 0x80)
            character = Cp437ByteAsUtf8(static_cast<unsigned char>(byte));
        if (length + character.size() >= sizeof shown)
            break;
        std::memcpy(shown + length, character.data(), character.size());
        length += character.size();
    }
    char path[PATH_MAX];
    PathOfDirectory(directory, path);
    Diagnose("%s/%.*s: listed, but cannot be opened (%s); passed over", path, static_cast<int>(length), shown,
        std::strerror(error));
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
    if (fstatat(directory, record.d_name, &status, 0) == 0)
        return S_ISREG(status.st_mode);
    NoteUnopenable(directory, record, errno);
    return false;
}

FailedOperation SearchOperation(const DirectorySearch& search)
{
    return search.FirstBlockRead ? OperationFindNext : OperationFindFirst;
}

bool NextListingRecord(DirectorySearch& search, const dirent64*& record)
{
    HostListing& host = search.Host;
    if (host.Position == host.End) {
        ssize_t count = RetryInterrupted([&] { return getdents64(host.Handle, host.Records, sizeof host.Records); });
        if (count < 0) {
            int error = errno;
            char directory[PATH_MAX];
            PathOfDirectory(host.Handle, directory);
            FailHostCall(error, SearchOperation(search), Subject, directory);
            return false;
        }
        search.FirstBlockRead = true;
        if (count == 0)
            return false;
        host.Position = 0;
        host.End = static_cast<std::size_t>(count);
    }
    record = reinterpret_cast<const dirent64*>(host.Records + host.Position);
    host.Position += record->d_reclen;
    return true;
}

bool NextInHostDirectory(DirectorySearch& search, DirectoryEntry& entry)
{
    const dirent64* record;
    while (NextListingRecord(search, record)) {
        std::string_view name = record->d_name;
        // Names that begin with "." are the host's hidden files.
        if (name.empty() || name[0] == '.' || !MatchesDosPattern(search.NamePattern, name))
            continue;
        if (!IsRegularFile(search.Host.Handle, *record, IsUtf8(name)))
            continue;
        entry.FullName = name;
        entry.Name = Cp437NameOf(name);
        entry.Source = mirvel::SourceFile();
        entry.Source.directory_handle = search.Host.Handle;
        return true;
    }
    return false;
}

bool NextOnTheMedium(DirectorySearch& search, DirectoryEntry& entry)
{
    mirvel::FatDirectoryEntry found;
    while (mirvel::NextOnMedium(search.Medium, found, SearchOperation(search))) {
        search.FirstBlockRead = true;
        Text name = mirvel::ShortNameOf(found);
        if (!MatchesDosPattern(search.NamePattern, name))
            continue;
        entry.FullName = name;
        // A DOS name holds no control byte, a damaged directory may.
        ReplaceControlBytes(name.bytes, name.size());
        entry.Name = name;
        entry.Source = mirvel::SourceFile();
        entry.Source.kind = mirvel::SourceKind::Medium;
        entry.Source.medium = &search.Medium;
        entry.Source.medium_file = mirvel::FatFileOf(search.Medium.medium, found);
        return true;
    }
    search.FirstBlockRead = true;
    return false;
}

} // namespace

void EndDirectorySearch(DirectorySearch& search)
{
    if (search.Source == SearchSource::Medium)
        mirvel::EndMediumSearch(search.Medium);
    if (search.Host.Handle >= 0)
        close(search.Host.Handle);
    search.Host.Handle = -1;
    search.Host.Position = search.Host.End = 0;
    search.Source = SearchSource::None;
}

bool FindNext(DirectorySearch& search, DirectoryEntry& entry)
{
    bool found = false;
    switch (search.Source) {
    case SearchSource::None: return false;
    case SearchSource::HostDirectory: found = NextInHostDirectory(search, entry); break;
    case SearchSource::Medium: found = NextOnTheMedium(search, entry); break;
    }
    if (!found)
        EndDirectorySearch(search);
    return found;
}

bool FindFirst(DirectorySearch& search, const PathText& pattern, DirectoryEntry& entry)
{
    EndDirectorySearch(search);
    search.FirstBlockRead = false;
    search.Absence[0] = '\0';
    HostPath host_path = TranslateDosPath(pattern);
    if (host_path.problem == HostPathProblem::NoDrive) {
        // A drive nobody set up is not there, like a missing directory. The
        // reason names the drive: a path that is the drive alone is not
        // said again before it.
        std::string_view dos = pattern.text;
        std::size_t separator = dos.rfind('\\');
        int shown = static_cast<int>(separator == std::string_view::npos ? dos.size() : separator);
        if (shown == 2 && dos[1] == ':')
            std::snprintf(search.Absence, sizeof search.Absence, "%s", HostPathReason(host_path));
        else
            std::snprintf(
                search.Absence, sizeof search.Absence, "%.*s: %s", shown, dos.data(), HostPathReason(host_path));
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
    search.Host.Handle = RetryInterrupted([&] { return open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (search.Host.Handle >= 0) {
        search.Source = SearchSource::HostDirectory;
        return FindNext(search, entry);
    }
    int error = errno;
    if (error == ENOTDIR) {
        switch (mirvel::StartMediumSearch(search.Medium, directory, search.Absence, sizeof search.Absence)) {
        case mirvel::MediumSearchStart::Started: search.Source = SearchSource::Medium; return FindNext(search, entry);
        case mirvel::MediumSearchStart::NotThere:
        case mirvel::MediumSearchStart::Failed: return false;
        case mirvel::MediumSearchStart::NotAMedium: break;
        }
    }
    // A directory that is not there ends the walk with nothing found, as
    // the DOS search does; every other failure would report a disk never
    // read as catalogued.
    if (error == ENOENT || error == ENOTDIR)
        std::snprintf(search.Absence, sizeof search.Absence, "%s: no such directory", directory);
    else
        FailHostCall(error, OperationFindFirst, Subject, directory);
    return false;
}

void AssignFoundFile(TextFile& file, const PathText& directory, const DirectoryEntry& entry, const char* role)
{
    AssignFileInDirectory(file, directory, entry.FullName, &entry.Source, role);
}

} // namespace mirvel
