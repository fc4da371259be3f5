// What mirvel-find is asked: the catalogue, the query, the mode and the
// format, read from the command line. A bad value stops it with status 2
// and one line naming the option and the value.
#pragma once

#include <string>

#include "find/printer.h"
#include "find/query.h"

enum class FindMode { Entries, Disks, Duplicates };
enum class ColorWhen { Never, Always, Auto };

struct FindSettings {
    std::string catalogue; // a host path, or "-" for standard input
    Query query;
    FindMode mode = FindMode::Entries;
    OutputFormat format = OutputFormat::Table;
    ColorWhen color = ColorWhen::Auto;
    bool latest = false;
    bool count = false;
};

// What the command line asks: a query, or only the help or the version.
struct CommandLine {
    FindSettings settings;
    std::string text_to_print; // --help or --version: printed, and nothing else done
};

CommandLine ReadCommandLine(int argc, char** argv);
