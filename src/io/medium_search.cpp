#include "io/medium_search.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/host_errors.h"
#include "io/stop_signals.h"
#include "text/cp437.h"
#include "text/cp437_file_names.h"

namespace mirvel {

namespace {

// The reason of the last damage found, kept until the stop shows it.
char damage_reason[512];

// A read interrupted by a signal is read again unless the signal stops the run.
bool ReadAgainAfterInterruption() { return InterruptionCode() == 0; }

// The length of the first part of path that names a regular file or a
// block device, after directories alone; 0 when no part does.
std::size_t MediumPartLength(const char* path, bool& block_device)
{
    char part[PATH_MAX];
    std::size_t length = std::strlen(path);
    if (length >= sizeof part)
        return 0;
    for (std::size_t end = 1; end <= length; ++end) {
        if ((end < length && path[end] != '/') || path[end - 1] == '/')
            continue;
        std::memcpy(part, path, end);
        part[end] = '\0';
        struct stat status;
        if (stat(part, &status) != 0 ||
            !(S_ISDIR(status.st_mode) || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)))
            return 0;
        block_device = S_ISBLK(status.st_mode);
        if (!S_ISDIR(status.st_mode))
            return end;
    }
    return 0;
}

// A directory typed inside the medium, as a message shows it: each part
// upper-cased the way it was matched with the names on the disk, in the
// characters it was typed in, and followed by one slash; empty parts are
// left out.
void AppendAsDosNamesIt(Text& shown, std::string_view typed)
{
    while (!typed.empty()) {
        std::size_t length = std::min(typed.find('/'), typed.size());
        std::string_view part = typed.substr(0, length);
        typed.remove_prefix(std::min(length + 1, typed.size()));
        if (part.empty())
            continue;
        const bool utf8 = IsUtf8(part);
        while (!part.empty()) {
            Utf8Character character = utf8 ? DecodeUtf8(part) : Utf8Character {Utf8Status::Valid, 0, 1};
            int byte = utf8 ? Cp437ByteOf(character.code_point) : static_cast<unsigned char>(part[0]);
            if (byte < 0) {
                shown.append(part.substr(0, character.length));
            } else {
                const char upper = static_cast<char>(Cp437FileNameUpper(static_cast<unsigned char>(byte)));
                if (utf8 && static_cast<unsigned char>(upper) >= 0x80)
                    shown.append(Cp437ByteAsUtf8(static_cast<unsigned char>(upper)));
                else
                    shown.append(std::string_view(&upper, 1));
            }
            part.remove_prefix(character.length);
        }
        shown.append("/");
    }
}

// A directory as a message shows it, without its last slash.
std::string_view DirectoryShown(const Text& directory)
{
    std::string_view shown = directory.view();
    return shown.empty() ? shown : shown.substr(0, shown.size() - 1);
}

// A device the user may not read: code 5, and the line says which group
// may (the usual way to a USB floppy drive is the group disk). A group
// without read permission is no way in: then its owner alone may.
void FailUnreadableDevice(const MediumListing& listing, int error)
{
    static char reason[256];
    struct stat status;
    struct group group;
    struct group* group_found = nullptr;
    struct passwd owner;
    struct passwd* owner_found = nullptr;
    char names[1024];
    const char* problem = std::strerror(error);
    if (stat(listing.path, &status) != 0)
        std::snprintf(reason, sizeof reason, "%s; only the device's group may read it", problem);
    else if ((status.st_mode & S_IRGRP) == 0 &&
        getpwuid_r(status.st_uid, &owner, names, sizeof names, &owner_found) == 0 && owner_found != nullptr)
        std::snprintf(reason, sizeof reason, "%s; only its owner %s may read it", problem, owner.pw_name);
    else if ((status.st_mode & S_IRGRP) == 0)
        std::snprintf(reason, sizeof reason, "%s; only the device's owner may read it", problem);
    else if (getgrgid_r(status.st_gid, &group, names, sizeof names, &group_found) == 0 && group_found != nullptr)
        std::snprintf(reason, sizeof reason,
            "%s; members of the group %s may read it (see the group's members with getent group %s)", problem,
            group.gr_name, group.gr_name);
    else
        std::snprintf(reason, sizeof reason, "%s; only the device's group may read it", problem);
    SetErrorCode(CodeAccessDenied, OperationFindFirst, 0, listing.role, listing.path, reason);
}

void CloseMedium(MediumListing& listing)
{
    if (listing.medium.handle >= 0)
        close(listing.medium.handle);
    listing.medium.handle = -1;
}

} // namespace

void FailOnMedium(
    const MediumListing& listing, FailedOperation operation, const FatFailure& failure, std::string_view what)
{
    if (failure.fault == FatFault::HostError) {
        FailHostCall(failure.host_error, operation, listing.role, listing.path);
        return;
    }
    FatFailureText text = DescribeFatFailure(failure);
    if (what.empty())
        std::snprintf(damage_reason, sizeof damage_reason, "%s", text.bytes);
    else
        std::snprintf(
            damage_reason, sizeof damage_reason, "%.*s: %s", static_cast<int>(what.size()), what.data(), text.bytes);
    SetErrorCode(CodeGeneralFailure, operation, 0, listing.role, listing.path, damage_reason);
}

MediumSearchStart StartMediumSearch(
    MediumListing& listing, const char* directory, char* absence, std::size_t absence_size)
{
    bool block_device = false;
    std::size_t medium_length = MediumPartLength(directory, block_device);
    if (medium_length == 0)
        return MediumSearchStart::NotAMedium;
    std::snprintf(listing.path, sizeof listing.path, "%.*s", static_cast<int>(medium_length), directory);
    listing.role = block_device ? "diskette drive" : "disk image";
    listing.inside = Text();
    // Only ever read. A file is not waited for (it may have been replaced by
    // a FIFO since); a drive is opened as it is, so that it says whether it
    // holds a diskette.
    int flags = O_RDONLY | O_CLOEXEC | (block_device ? 0 : O_NONBLOCK);
    int handle = RetryInterrupted([&] { return open(listing.path, flags); });
    if (handle < 0) {
        int error = errno;
        if (block_device && (error == EACCES || error == EPERM) && InterruptionCode() == 0)
            FailUnreadableDevice(listing, error);
        else
            FailHostCall(error, OperationFindFirst, listing.role, listing.path);
        return MediumSearchStart::Failed;
    }
    struct stat status;
    if (fstat(handle, &status) != 0 || !(block_device ? S_ISBLK(status.st_mode) : S_ISREG(status.st_mode))) {
        close(handle);
        return MediumSearchStart::NotAMedium;
    }
    listing.medium.read_again_after_interruption = ReadAgainAfterInterruption;
    FatFailure failure;
    switch (OpenFatMedium(listing.medium, handle, failure)) {
    case FatOpening::NotAMedium:
        close(handle);
        std::snprintf(absence, absence_size, "%s: is neither a directory nor a FAT diskette image", listing.path);
        return MediumSearchStart::NotThere;
    case FatOpening::Failed:
        FailOnMedium(listing, OperationFindFirst, failure, {});
        close(handle);
        return MediumSearchStart::Failed;
    case FatOpening::Opened: break;
    }
    const char* inside = directory + medium_length;
    while (*inside == '/')
        ++inside;
    // The directory inside, as the names of its files are shown in a
    // message.
    AppendAsDosNamesIt(listing.inside, inside);
    std::uint32_t first_cluster = 0;
    DirectoryLookup lookup = FindFatDirectory(listing.medium, inside, first_cluster, failure);
    if (lookup == DirectoryLookup::NotFound) {
        std::snprintf(absence, absence_size, "%s: no such directory in the disk image %s", inside, listing.path);
        CloseMedium(listing);
        return MediumSearchStart::NotThere;
    }
    if (lookup == DirectoryLookup::Failed) {
        Text where;
        AppendAsDosNamesIt(where, failure.where);
        FailOnMedium(listing, OperationFindFirst, failure, DirectoryShown(where));
        CloseMedium(listing);
        return MediumSearchStart::Failed;
    }
    if (!OpenFatDirectory(listing.medium, listing.directory, first_cluster, failure)) {
        FailOnMedium(listing, OperationFindFirst, failure, DirectoryShown(listing.inside));
        CloseMedium(listing);
        return MediumSearchStart::Failed;
    }
    return MediumSearchStart::Started;
}

bool NextOnMedium(MediumListing& listing, FatDirectoryEntry& entry, FailedOperation operation)
{
    FatFailure failure;
    while (NextFatEntry(listing.medium, listing.directory, entry, failure)) {
        if (IsOrdinaryFile(entry))
            return true;
    }
    // A chain's damage is the subdirectory's; a failed read is the medium's.
    bool chain = failure.fault != FatFault::HostError && failure.fault != FatFault::CutShort;
    if (failure.failed())
        FailOnMedium(listing, operation, failure, chain ? DirectoryShown(listing.inside) : std::string_view());
    return false;
}

void EndMediumSearch(MediumListing& listing) { CloseMedium(listing); }

} // namespace mirvel
