// Turns the program's DOS-form paths into host paths.
//
// The catalogue logic builds its paths the DOS way ("a:\*.*", "d:\afu").
// Every backslash becomes a slash, and a leading drive letter and colon is
// replaced by the directory named in MIRVEL_DRIVE_<LETTER>.
#pragma once

#include <climits>
#include <string_view>

struct HostPath {
    char bytes[PATH_MAX] = {};
    std::size_t length = 0;
    // False when the path names a drive that does not exist, or does not fit
    // the host's path limit. Either way the path cannot be found (code 3).
    bool valid = false;
};

HostPath TranslateDosPath(std::string_view dos_path);

// host_path extended by raw host bytes that are not translated (a file name
// exactly as the directory listing returned it).
void AppendHostBytes(HostPath& host_path, std::string_view bytes);
