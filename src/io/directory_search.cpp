#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/host_path.h"
#include "io/platform_services.h"
#include "text/bounded_text.h"

namespace {

// DOS wildcards: "*" for any run of characters, "?" for any one character.
bool MatchesWildcards(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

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
bool IsRegularFile(int directory, const dirent64& record)
{
    if (record.d_type == DT_REG)
        return true;
    if (record.d_type != DT_LNK && record.d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    return fstatat(directory, record.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

void EndSearch(DirectorySearch& search)
{
    if (search.handle >= 0)
        close(search.handle);
    search.handle = -1;
    search.position = search.end = 0;
}

bool NextListingRecord(DirectorySearch& search, const dirent64*& record)
{
    if (search.position == search.end) {
        ssize_t count;
        do
            count = getdents64(search.handle, search.listing, sizeof search.listing);
        while (count < 0 && errno == EINTR);
        if (count <= 0)
            return false;
        search.position = 0;
        search.end = static_cast<std::size_t>(count);
    }
    record = reinterpret_cast<const dirent64*>(search.listing + search.position);
    search.position += record->d_reclen;
    return true;
}

} // namespace

bool FindNext(DirectorySearch& search, DirectoryEntry& entry)
{
    if (search.handle < 0)
        return false;
    const dirent64* record;
    while (NextListingRecord(search, record)) {
        std::string_view name = record->d_name;
        // Names that begin with "." are the host's hidden files.
        if (name.empty() || name[0] == '.' || !MatchesPattern(search.name_pattern, name))
            continue;
        if (!IsRegularFile(search.handle, *record))
            continue;
        entry.FullName = name;
        entry.Name = name;
        entry.directory_handle = search.handle;
        return true;
    }
    EndSearch(search);
    return false;
}

bool FindFirst(DirectorySearch& search, std::string_view pattern, DirectoryEntry& entry)
{
    EndSearch(search);
    HostPath host_path = TranslateDosPath(pattern);
    if (!host_path.valid)
        return false;
    // The pattern's last part is the name pattern; the rest is the directory.
    char* last_slash = std::strrchr(host_path.bytes, '/');
    const char* directory = ".";
    if (last_slash != nullptr) {
        search.name_pattern = std::string_view(last_slash + 1);
        if (last_slash == host_path.bytes)
            last_slash[1] = '\0';
        else
            *last_slash = '\0';
        directory = host_path.bytes;
    } else {
        search.name_pattern = std::string_view(host_path.bytes, host_path.length);
    }
    do
        search.handle = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (search.handle < 0 && errno == EINTR);
    return FindNext(search, entry);
}
