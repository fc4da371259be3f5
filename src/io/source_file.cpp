#include "io/source_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "io/medium_search.h"
#include "io/stop_signals.h"
#include "io/text_file_internals.h"

namespace mirvel {

using namespace text_file_internals;

namespace {

// A file of a host directory is opened by its name alone, through the
// directory the search listed; the whole path is only made for a failure.
// Without that directory (-1) it is opened by its whole path.
int OpenInHostDirectory(TextFile& file, int directory_handle, FailedOperation operation)
{
    const HostPath& directory = TranslateDirectoryPath(file.path);
    if (directory_handle >= 0 && directory.valid() &&
        directory.length + file.host_name.size() < sizeof directory.bytes) {
        char name[MaxTextLength + 1];
        std::memcpy(name, file.host_name.bytes, file.host_name.size());
        name[file.host_name.size()] = '\0';
        int handle = RetryInterrupted([&] { return openat(directory_handle, name, O_RDONLY | O_CLOEXEC); });
        if (handle < 0)
            FailWithHostError(errno, file, operation);
        return handle;
    }
    HostPath host_path = HostPathOf(file);
    if (!host_path.valid()) {
        // The host would fail such a name as a path it cannot find.
        SetErrorCode(CodePathNotFound, operation, 0, file.role, file.path.text, HostPathReason(host_path));
        return -1;
    }
    int at = directory_handle >= 0 ? directory_handle : AT_FDCWD;
    const char* name = directory_handle >= 0 ? host_path.bytes + host_path.name_start : host_path.bytes;
    int handle = RetryInterrupted([&] { return openat(at, name, O_RDONLY | O_CLOEXEC); });
    if (handle < 0)
        FailWithHostError(errno, file, operation);
    return handle;
}

// The name of a medium's file in a message: with the directory it is in.
Text NameOnMedium(const TextFile& file) { return Join(file.source->medium->inside, file.host_name); }

} // namespace

int OpenSourceFile(TextFile& file, FailedOperation operation)
{
    const SourceFile& source = *file.source;
    switch (source.kind) {
    case SourceKind::HostDirectory: return OpenInHostDirectory(file, source.directory_handle, operation);
    case SourceKind::Medium: break;
    }
    MediumListing& listing = *source.medium;
    listing.reading = source.medium_file;
    FatFailure failure;
    if (!OpenFatFile(listing.reading, failure)) {
        FailOnMedium(listing, operation, failure, NameOnMedium(file));
        return -1;
    }
    // The handle is the medium's, only borrowed.
    return listing.medium.handle;
}

std::int64_t ReadSourceFile(TextFile& file, void* bytes, std::size_t count)
{
    const SourceFile& source = *file.source;
    if (source.kind == SourceKind::HostDirectory)
        return read(file.handle, bytes, count);
    MediumListing& listing = *source.medium;
    FatFailure failure;
    std::int64_t got = ReadFatFile(listing.reading, bytes, count, failure);
    if (got < 0)
        FailOnMedium(listing, OperationRead, failure, NameOnMedium(file));
    return got;
}

int CloseSourceFile(TextFile& file)
{
    // A medium's file borrows the medium's handle, which stays open.
    return file.source->kind == SourceKind::HostDirectory ? close(file.handle) : 0;
}

} // namespace mirvel
