// What --show asks: where the disks are, how much of each text, and the
// options as the command line gives them (their checks in one place).
#pragma once

#include <cstddef>
#include <string>

#include "find/show/disk_path_template.h"

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace mirvel {

struct ShowSettings {
    bool wanted = false;
    DiskPathTemplate disk_path;
    std::size_t line_limit = 0; // 0: every line
    bool utf8 = true;           // the terminal's character set, as the locale names it
};

// The options as typed, before they are checked.
struct ShowOptions {
    bool show = false;
    std::string disk_path;
    std::string show_lines;
    const CLI::Option* disk_path_option = nullptr;
    const CLI::Option* show_lines_option = nullptr;
};

void AddShowOptions(CLI::App& app, ShowOptions& options);

// What the answer is beside the texts: the texts need one row per entry.
struct ShowContext {
    bool disks = false;
    bool duplicates = false;
    bool count = false;
    const char* delimited_format = nullptr; // "csv" or "tsv", else none
};

// Checks the options (and MIRVEL_DISK_PATH, HOME and the locale from the
// environment); a bad value or combination stops with status 2.
ShowSettings TakeShowOptions(const ShowOptions& options, const ShowContext& context);

} // namespace mirvel
