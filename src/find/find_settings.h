// What mirvel-find is asked: the catalogue, the query, the mode and the
// format, read from the command line. A bad value stops it with status 2
// and one line naming the option and the value.
#pragma once

#include <string>
#include <vector>

#include "find/match/query.h"
#include "find/print/printer.h"
#include "find/show/show_settings.h"

namespace mirvel {

enum class FindMode { Entries, Disks, Duplicates };
enum class ColourWhen { Never, Always, Auto };

// A catalogue as it was asked for; the answers name it by given, as typed
// after -c (control characters escaped) or the default.
struct CatalogueSource {
    std::string given;
    std::string path;    // a host path, or "-" for standard input
    std::string problem; // why it cannot be opened, said when it would be read; or empty
};

struct FindSettings {
    std::vector<CatalogueSource> catalogues; // in the order given, at least one
    Query query;
    FindMode mode = FindMode::Entries;
    OutputFormat format = OutputFormat::Table;
    ColourWhen colour = ColourWhen::Auto;
    bool latest = false;
    bool count = false;
    ShowSettings show; // --show: the texts themselves
};

// What the command line asks: a query, or only the help or the version.
struct CommandLine {
    FindSettings settings;
    std::string text_to_print;      // --help or --version: printed, and nothing else done
    std::vector<std::string> notes; // for standard error: the query runs all the same
};

CommandLine ReadCommandLine(int argc, char** argv);

} // namespace mirvel
