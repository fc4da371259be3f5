#include "text/dos_path.h"

#include <cstring>

namespace mirvel {

DosPath ParseDosPath(std::string_view dos_path, EnvironmentLookup lookup)
{
    DosPath path;
    path.rest = dos_path;
    path.drive = DriveOfDosPath(dos_path);
    if (path.drive != 0) {
        std::memcpy(path.drive_variable, "MIRVEL_DRIVE_?", sizeof path.drive_variable);
        path.drive_variable[sizeof path.drive_variable - 2] = path.drive;
        const char* directory = lookup(path.drive_variable);
        if (directory == nullptr || *directory == '\0') {
            // A drive nobody set up does not exist.
            path.drive_missing = true;
            return path;
        }
        path.drive_directory = directory;
        path.rest.remove_prefix(2);
        path.host_length = path.drive_directory.size() + 1;
    }
    path.host_length += path.rest.size();
    return path;
}

void WriteHostPath(const DosPath& path, char* out)
{
    if (path.drive != 0) {
        std::memcpy(out, path.drive_directory.data(), path.drive_directory.size());
        out += path.drive_directory.size();
        *out++ = '/';
    }
    // A path is made for every file opened: the bytes are copied at once,
    // and only the separators are looked for one by one.
    if (!path.rest.empty())
        std::memcpy(out, path.rest.data(), path.rest.size());
    char* end = out + path.rest.size();
    for (char* at = out;
         (at = static_cast<char*>(std::memchr(at, '\\', static_cast<std::size_t>(end - at)))) != nullptr; ++at)
        *at = '/';
    *end = '\0';
}

} // namespace mirvel
