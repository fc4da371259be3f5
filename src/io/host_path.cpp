#include "io/host_path.h"

#include <cstdlib>

namespace {

bool StartsWithDrive(std::string_view path)
{
    if (path.size() < 2 || path[1] != ':')
        return false;
    char letter = path[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

void Append(HostPath& host_path, std::string_view bytes, bool translate)
{
    if (!host_path.valid)
        return;
    if (host_path.length + bytes.size() >= sizeof host_path.bytes) {
        host_path.valid = false;
        return;
    }
    for (char byte : bytes)
        host_path.bytes[host_path.length++] = translate && byte == '\\' ? '/' : byte;
    host_path.bytes[host_path.length] = '\0';
}

} // namespace

HostPath TranslateDosPath(std::string_view dos_path)
{
    HostPath host_path;
    host_path.valid = true;
    if (StartsWithDrive(dos_path)) {
        char variable[] = "MIRVEL_DRIVE_?";
        char letter = dos_path[0];
        variable[sizeof variable - 2] = letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter;
        const char* directory = std::getenv(variable);
        if (directory == nullptr || *directory == '\0') {
            // A drive nobody set up does not exist.
            host_path.valid = false;
            return host_path;
        }
        Append(host_path, directory, false);
        Append(host_path, "/", false);
        dos_path.remove_prefix(2);
    }
    Append(host_path, dos_path, true);
    return host_path;
}

void AppendHostBytes(HostPath& host_path, std::string_view bytes) { Append(host_path, bytes, false); }
