/*
 * Registers the options that show texts and, once the command line is parsed, turns them into
 * checked settings. AddShowOptions binds the parser to the fields of ShowOptions and keeps the
 * option pointers, so both the app and the options must live until TakeShowOptions has asked them
 * what was given. Every check ends in StopFind and counts on it not returning, as the code behind
 * it uses the value unchecked.
 */
#include "find/show/show_settings.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <fmt/format.h>

#include "find/print/shown_argument.h"
#include "find/read/find_failure.h"
#include "text/ascii.h"
#include "text/locale_charset.h"

namespace mirvel {

namespace {

// An environment variable's value; empty where it is not set.
std::string_view Variable(const char* name)
{
    // A variable set to nothing gives the same empty view as one not set, so callers test only for
    // empty.
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

DiskPathTemplate CheckedTemplate(std::string_view named, std::string_view typed)
{
    DiskPathParse parse = ParseDiskPathTemplate(typed, Variable("HOME"));
    if (!parse.problem.empty())
        StopFind(fmt::format("{} '{}': {}", named, ShownArgument(typed), parse.problem));
    return parse.path_template;
}

std::size_t LineLimit(const std::string& typed)
{
    constexpr std::size_t MostDigits = 9;
    // The order matters: std::stoul sees only 1 to 9 digits, so it can neither throw nor overflow.
    // "007" gives 7; "0", "-5" and "1e3" are refused.
    if (typed.empty() || typed.size() > MostDigits || !std::all_of(typed.begin(), typed.end(), IsAsciiDigit) ||
        std::stoul(typed) == 0)
        StopFind(fmt::format("--show-lines '{}': not a number of lines (1 or more)", ShownArgument(typed)));
    return std::stoul(typed);
}

} // namespace

void AddShowOptions(CLI::App& app, ShowOptions& options)
{
    app.add_flag("--show", options.show,
        "after each entry, its text itself, read from the disk that --disk-path names (table and jsonl)");
    options.disk_path_option =
        app.add_option("--disk-path", options.disk_path,
               "where disk N is: an image, block device or directory, its number as %d, %02d or %4d (default "
               "MIRVEL_DISK_PATH)")
            ->type_name("TEMPLATE");
    // Bound to a string, not a number, so that LineLimit judges the value and words the refusal.
    options.show_lines_option =
        app.add_option("--show-lines", options.show_lines, "with --show, only the first N lines of each text")
            ->type_name("N");
}

ShowSettings TakeShowOptions(const ShowOptions& options, const ShowContext& context)
{
    ShowSettings settings;
    // The parser's count, not the text, tells whether an option was given: an empty template typed
    // is refused rather than replaced by the variable.
    const bool disk_path_given = options.disk_path_option->count() > 0;
    const bool lines_given = options.show_lines_option->count() > 0;
    // A template typed is checked even where nothing is shown; the
    // variable, which may be set for every query, only where it is used.
    if (disk_path_given)
        settings.disk_path = CheckedTemplate("--disk-path", options.disk_path);
    if (lines_given)
        settings.line_limit = LineLimit(options.show_lines);
    if (!options.show) {
        if (lines_given)
            StopFind("--show-lines limits the texts that --show shows: give --show too");
        return settings;
    }
    // Only the first that applies is named: with both --disks and --count set, the message speaks
    // of --disks.
    const char* other = context.disks ? "--disks"
        : context.duplicates          ? "--duplicates"
        : context.count               ? "--count"
                                      : nullptr;
    if (other != nullptr)
        StopFind(fmt::format("--show shows the text of each entry, and {} shows no entries: give one of them", other));
    if (context.delimited_format != nullptr)
        StopFind(fmt::format("--show cannot go with --format {}: a text has no column there (use table or jsonl)",
            context.delimited_format));
    if (!disk_path_given) {
        std::string_view variable = Variable("MIRVEL_DISK_PATH");
        if (variable.empty())
            StopFind("--show needs --disk-path or MIRVEL_DISK_PATH");
        settings.disk_path = CheckedTemplate("MIRVEL_DISK_PATH", variable);
    }
    // Set only after every check has passed; the early return above leaves it false, even where
    // disk_path was filled.
    settings.wanted = true;
    settings.utf8 = LocaleTakesUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    return settings;
}

} // namespace mirvel
