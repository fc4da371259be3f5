/*
 * Turns errno values into the program's error codes and records them as the pending error.
 * FailHostCall checks for an interruption first and otherwise asks CodeForHostError for the code.
 * That mapping is a plain table except for ENOENT, where the file system is asked whether the
 * containing directory exists.
 */
#include "io/host_errors.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

#include "io/pending_error.h"
#include "io/stop_signals.h"

namespace mirvel {

namespace {

// Cuts the path at its last slash and tests what is left: "/a/b" tests "/a". A directory part that
// does not fit the buffer with its NUL counts as missing.
bool ContainingDirectoryExists(const char* host_path)
{
    const char* last_slash = std::strrchr(host_path, '/');
    if (last_slash == nullptr)
        return true; // a bare name lives in the current directory
    char directory[PATH_MAX];
    std::size_t length = static_cast<std::size_t>(last_slash - host_path);
    if (length == 0)
        length = 1; // "/name" lives in "/"
    if (length >= sizeof directory)
        return false;
    std::memcpy(directory, host_path, length);
    directory[length] = '\0';
    struct stat status;
    return stat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::uint16_t CodeForHostError(int error, const char* host_path)
{
    switch (error) {
    case ENOENT: return ContainingDirectoryExists(host_path) ? CodeFileNotFound : CodePathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return CodePathNotFound;
    case EMFILE:
    case ENFILE: return CodeTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return CodeAccessDenied;
    case EEXIST: return CodeFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return CodeDiskFull;
    case EROFS: return CodeWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return CodeDriveNotReady;
    default: return CodeGeneralFailure;
    }
}

void FailHostCall(int error, FailedOperation operation, const char* role, const char* host_path)
{
    // EINTR without a recorded interruption takes the other branch, where the table has no entry
    // for it and gives the general failure code.
    if (error == EINTR && InterruptionCode() != 0)
        SetErrorCode(InterruptionCode(), operation);
    else
        SetErrorCode(CodeForHostError(error, host_path), operation, error, role, host_path);
}

} // namespace mirvel
