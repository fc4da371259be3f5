#include "io/host_path.h"

#include <cstdlib>
#include <cstring>

#include "text/ascii.h"

namespace {

// The last directory TranslateDirectoryPath translated.
PathText translated_dos_path;
HostPath translated;
bool held = false;

bool StartsWithDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0]); }

void Append(HostPath& host_path, std::string_view bytes, bool translate)
{
    if (!host_path.valid())
        return;
    if (host_path.length + bytes.size() >= sizeof host_path.bytes) {
        host_path.problem = HostPathProblem::TooLong;
        return;
    }
    // A path is made for every file opened: the bytes are copied at once,
    // and only the separators are looked for one by one.
    char* start = host_path.bytes + host_path.length;
    if (!bytes.empty())
        std::memcpy(start, bytes.data(), bytes.size());
    char* end = start + bytes.size();
    for (char* at = start;
         translate && (at = static_cast<char*>(std::memchr(at, '\\', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at)
        *at = '/';
    host_path.length += bytes.size();
    host_path.bytes[host_path.length] = '\0';
}

} // namespace

HostPath TranslateDosPath(const PathText& dos_path)
{
    HostPath host_path;
    if (dos_path.too_long) {
        host_path.problem = HostPathProblem::TooLong;
        return host_path;
    }
    std::string_view path = dos_path.text;
    if (StartsWithDrive(path)) {
        char letter = AsciiUpper(path[0]);
        host_path.drive = letter;
        char variable[] = "MIRVEL_DRIVE_?";
        variable[sizeof variable - 2] = letter;
        const char* directory = std::getenv(variable);
        if (directory == nullptr || *directory == '\0') {
            // A drive nobody set up does not exist.
            host_path.problem = HostPathProblem::NoDrive;
            return host_path;
        }
        Append(host_path, directory, false);
        Append(host_path, "/", false);
        path.remove_prefix(2);
    }
    Append(host_path, path, true);
    host_path.name_start = host_path.length;
    return host_path;
}

const HostPath& TranslateDirectoryPath(const PathText& dos_path)
{
    bool same = held && !StartsWithDrive(dos_path.text) && dos_path.too_long == translated_dos_path.too_long &&
        dos_path.text == translated_dos_path.text;
    if (!same) {
        translated = TranslateDosPath(dos_path);
        translated_dos_path = dos_path;
        held = true;
    }
    return translated;
}

void AppendHostBytes(HostPath& host_path, std::string_view bytes)
{
    host_path.name_start = host_path.length;
    Append(host_path, bytes, false);
}

const char* HostPathReason(const HostPath& host_path)
{
    static char no_drive[] = "drive ? has no directory (set MIRVEL_DRIVE_?)";
    switch (host_path.problem) {
    case HostPathProblem::None: return "";
    case HostPathProblem::TooLong: return "path too long";
    case HostPathProblem::NoDrive:
        no_drive[6] = host_path.drive;
        no_drive[sizeof no_drive - 3] = host_path.drive;
        return no_drive;
    }
    return "";
}
