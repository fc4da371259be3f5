// How a DOS-form path ("d:\afu", "a:\*.*") names a host path, the same for
// both programs: every backslash is a separator, and a leading drive letter
// with its colon stands for the directory in MIRVEL_DRIVE_<LETTER>. Nothing
// here reads the environment or allocates: the caller passes the lookup,
// and the room for the host path.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/ascii.h"

namespace mirvel {

// The drive letter that starts dos_path, upper-cased, or 0 when it names
// none.
constexpr char DriveOfDosPath(std::string_view dos_path)
{
    return dos_path.size() >= 2 && dos_path[1] == ':' && IsAsciiLetter(dos_path[0]) ? AsciiUpper(dos_path[0]) : 0;
}

// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = const char* (*)(const char* name);

struct DosPath {
    char drive = 0; // the drive letter, upper-cased, when the path names one
    // The variable that names the drive's directory, when it names a drive.
    char drive_variable[sizeof "MIRVEL_DRIVE_?"] = "";
    // The drive's variable is unset or empty: the drive does not exist, and
    // the path names no host path.
    bool drive_missing = false;
    std::string_view drive_directory; // the drive's directory, when it has one
    std::string_view rest;            // what follows the drive, or the whole path
    std::size_t host_length = 0;      // the bytes of the host path, without its NUL
};

// Splits dos_path, looking its drive's variable up with lookup. dos_path
// must outlive the result, and so must what lookup returns.
DosPath ParseDosPath(std::string_view dos_path, EnvironmentLookup lookup);

// Writes the host path of a path whose drive is not missing to out, which
// holds at least host_length + 1 bytes: the drive's directory and a slash in
// place of the drive, then the rest with every backslash a slash, then a
// NUL.
void WriteHostPath(const DosPath& path, char* out);

} // namespace mirvel
