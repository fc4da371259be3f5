// Turns the program's DOS-form paths into host paths.
//
// The catalogue logic builds its paths the DOS way ("a:\*.*", "d:\afu").
// Every backslash becomes a slash, and a leading drive letter and colon is
// replaced by the directory named in MIRVEL_DRIVE_<LETTER>: the translation
// of text/dos_path.h, which mirvel-find's -c uses too.
#pragma once

#include <climits>
#include <string_view>

#include "text/path_text.h"

namespace mirvel {

enum class HostPathProblem : unsigned char {
    None,
    NoDrive, // the drive's variable is unset or empty: the drive does not exist
    TooLong, // the DOS path did not fit its text, or the host path its limit
};

struct HostPath {
    // Only the bytes up to the terminating NUL are ever read: one is made
    // for every file opened, and clearing all of it would cost more than
    // the path.
    char bytes[PATH_MAX];
    std::size_t length = 0;
    // Where a name appended untranslated begins (see AppendHostBytes).
    std::size_t name_start = 0;
    HostPathProblem problem = HostPathProblem::None;
    char drive = 0; // the drive letter, upper-cased, when the path names one

    HostPath() { bytes[0] = '\0'; }

    bool valid() const { return problem == HostPathProblem::None; }
};

// The host path of dos_path. A path that cannot be translated cannot be
// found either (code 3).
HostPath TranslateDosPath(const PathText& dos_path);

// TranslateDosPath for the directory of every file of a walk. A path
// without a drive letter depends on nothing but itself, so its last
// translation is kept and given again. Valid until the next call.
const HostPath& TranslateDirectoryPath(const PathText& dos_path);

// host_path extended by raw host bytes that are not translated (a file name
// exactly as the directory listing returned it).
void AppendHostBytes(HostPath& host_path, std::string_view bytes);

// Why a path that is not valid cannot be used, for the line on standard
// error, for example "drive D has no directory (set MIRVEL_DRIVE_D)".
const char* HostPathReason(const HostPath& host_path);

} // namespace mirvel
