/*
 * Builds host paths from DOS-form paths and explains the ones that cannot be built.
 * TranslateDosPath does the translation, and TranslateDirectoryPath keeps its last result for a
 * walk that asks for the same directory again. AppendHostBytes then adds a file name as raw bytes.
 * A failure is kept in the path's problem field, which callers test through valid() and
 * HostPathReason puts into words.
 */
#include "io/host_path.h"

#include <cstdlib>
#include <cstring>

#include "text/dos_path.h"

namespace mirvel {

namespace {

// The last directory TranslateDirectoryPath translated.
PathText translated_dos_path;
HostPath translated;
bool held = false;

const char* Environment(const char* name) { return std::getenv(name); }

// host_path extended by bytes, untranslated.
void Append(HostPath& host_path, std::string_view bytes)
{
    // A path that already has a problem is left as it is, so the first problem is the one
    // reported.
    if (!host_path.valid())
        return;
    // Reaching the buffer size is already too long, because the NUL needs the last byte.
    if (host_path.length + bytes.size() >= sizeof host_path.bytes) {
        host_path.problem = HostPathProblem::TooLong;
        return;
    }
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!bytes.empty())
        std::memcpy(host_path.bytes + host_path.length, bytes.data(), bytes.size());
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
    DosPath path = ParseDosPath(dos_path.text, Environment);
    host_path.drive = path.drive;
    if (path.drive_missing) {
        host_path.problem = HostPathProblem::NoDrive;
        return host_path;
    }
    // The length is checked before WriteHostPath fills the fixed buffer.
    if (path.host_length >= sizeof host_path.bytes) {
        host_path.problem = HostPathProblem::TooLong;
        return host_path;
    }
    WriteHostPath(path, host_path.bytes);
    host_path.length = path.host_length;
    host_path.name_start = host_path.length;
    return host_path;
}

const HostPath& TranslateDirectoryPath(const PathText& dos_path)
{
    // A path with a drive letter is translated anew each time, because its result depends on the
    // environment.
    bool same = held && DriveOfDosPath(dos_path.text) == 0 && dos_path.too_long == translated_dos_path.too_long &&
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
    // The old end is noted before the append, so name_start points at the first byte of the added
    // name.
    host_path.name_start = host_path.length;
    Append(host_path, bytes);
}

const char* HostPathReason(const HostPath& host_path)
{
    static char no_drive[] = "drive ? has no directory (set MIRVEL_DRIVE_?)";
    switch (host_path.problem) {
    case HostPathProblem::None: return "";
    case HostPathProblem::TooLong: return "path too long";
    case HostPathProblem::NoDrive:
        // Both question marks are overwritten in the static text, the second being third from the
        // end, before ")" and the NUL. A later call for another drive changes the text returned
        // earlier.
        no_drive[6] = host_path.drive;
        no_drive[sizeof no_drive - 3] = host_path.drive;
        return no_drive;
    }
    return "";
}

} // namespace mirvel
