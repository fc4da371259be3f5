#include "find/find_settings.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "catalogue/catalogue_layout.h"
#include "find/print/cp437_text.h"
#include "find/print/shown_argument.h"
#include "find/read/find_failure.h"
#include "mirvel_version.h"
#include "text/ascii.h"
#include "text/cp437.h"
#include "text/dos_path.h"

namespace mirvel {

namespace {

[[noreturn]] void BadValue(std::string_view option, std::string_view value, std::string_view why)
{
    StopFind(fmt::format("{} '{}': {}", option, ShownArgument(value), why));
}

// The first byte of text that does not begin a UTF-8 character, or npos.
std::size_t FirstNonUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        Utf8Character character = DecodeUtf8(text.substr(at));
        if (character.status != Utf8Status::Valid)
            return at;
        at += character.length;
    }
    return std::string_view::npos;
}

// The option an argument names ("-c", "--from") when it takes a value.
const CLI::Option* ValueOption(const CLI::App& app, std::string_view name)
{
    if (!name.starts_with('-'))
        return nullptr;
    const CLI::Option* option = app.get_option_no_throw(std::string(name));
    return option != nullptr && option->get_items_expected_max() > 0 ? option : nullptr;
}

// An option shown as NAME[=VALUE], like grep's --color: its value follows
// only an "=", so the argument after it stays a word, and alone it means
// its default.
bool ValueOnlyAfterEquals(const CLI::Option& option) { return option.get_option_text().starts_with("[="); }

// An argument as the parse takes it: the value it gives (its whole text
// for a word) and the option the value is for, or "WORD". An option that
// takes its value from the next argument gives none itself.
struct ArgumentValue {
    std::string_view typed;
    std::string_view option;
    std::string_view value;
};

// After "--" every argument is a word; an option that takes a value takes
// the next argument, or what follows its name ("--from=CALL", "-cFILE").
std::vector<ArgumentValue> ArgumentValues(const CLI::App& app, int argc, char** argv)
{
    std::vector<ArgumentValue> values;
    std::string_view taking; // the option whose value comes next
    bool words_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view typed = argv[i];
        ArgumentValue argument = {typed, "WORD", typed};
        std::size_t equals = typed.find('=');
        if (!taking.empty()) {
            argument.option = std::exchange(taking, {});
        } else if (words_only || !typed.starts_with('-')) {
        } else if (typed == "--") {
            words_only = true;
            argument = {typed, typed, {}};
        } else if (typed.starts_with("--") && equals != std::string_view::npos) {
            argument = {typed, typed.substr(0, equals), typed.substr(equals + 1)};
        } else if (const CLI::Option* option = ValueOption(app, typed)) {
            if (!ValueOnlyAfterEquals(*option))
                taking = typed;
            argument = {typed, typed, {}};
        } else if (!typed.starts_with("--") && ValueOption(app, typed.substr(0, 2))) {
            argument = {typed, typed.substr(0, 2), typed.substr(2)};
        }
        values.push_back(argument);
    }
    return values;
}

// Every argument must be UTF-8: it is named as what it is, its bad byte
// shown escaped. An option's name that is not UTF-8 names no option.
void CheckUtf8(const std::vector<ArgumentValue>& arguments)
{
    for (ArgumentValue argument : arguments) {
        if (FirstNonUtf8(argument.typed) == std::string_view::npos)
            continue;
        if (FirstNonUtf8(argument.value) == std::string_view::npos)
            argument = {argument.typed, "WORD", argument.typed};
        StopFind(fmt::format("{} '{}': not UTF-8 (the byte \\x{:02X})", argument.option, ShownArgument(argument.value),
            static_cast<unsigned char>(argument.value[FirstNonUtf8(argument.value)])));
    }
}

// What the user typed (UTF-8) as the catalogue's bytes, upper-cased.
std::string QueryText(std::string_view option, const std::string& typed)
{
    if (typed.empty())
        BadValue(option, typed, "an empty value");
    std::string cp437, unmatched;
    if (!Utf8ToCp437(typed, cp437, unmatched))
        BadValue(option, typed, fmt::format("'{}' has no code page 437 character, so nothing can match it", unmatched));
    return UpperCased(cp437);
}

void SetQueryText(
    std::optional<std::string>& field, std::string_view option, const CLI::Option* given, const std::string& typed)
{
    if (given->count() > 0)
        field = QueryText(option, typed);
}

// A day typed as YYYY-MM-DD or dd.mm.yy that exists.
CalendarDate QueryDate(std::string_view option, const std::string& typed)
{
    auto digits = [&](std::initializer_list<std::size_t> at) {
        for (std::size_t i : at) {
            if (!IsAsciiDigit(typed[i]))
                return false;
        }
        return true;
    };
    if (typed.empty())
        BadValue(option, typed, "an empty value");
    CalendarDate date;
    if (typed.size() == 10 && typed[4] == '-' && typed[7] == '-' && digits({0, 1, 2, 3, 5, 6, 8, 9})) {
        date = {std::atoi(typed.substr(0, 4).c_str()), std::atoi(typed.substr(5, 2).c_str()),
            std::atoi(typed.substr(8, 2).c_str()), 0};
    } else {
        date = ParseShortDate(typed);
    }
    if (!IsRealDate(date))
        BadValue(option, typed, "not a date that exists (YYYY-MM-DD or dd.mm.yy)");
    return date;
}

void ReadDiskRange(const std::string& typed, Query& query)
{
    constexpr unsigned HighestDisk = 65535;
    if (typed.empty())
        BadValue("--disk", typed, "an empty value");
    std::size_t dash = typed.find('-');
    auto number = [&](const std::string& text) {
        if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsAsciiDigit))
            BadValue("--disk", typed, "not a disk number or range (N or N-M)");
        unsigned value = static_cast<unsigned>(std::stoul(text));
        if (value > HighestDisk)
            BadValue("--disk", typed, "disk numbers go from 0 to 65535");
        return value;
    };
    query.first_disk = number(typed.substr(0, dash));
    query.last_disk = dash == std::string::npos ? *query.first_disk : number(typed.substr(dash + 1));
    if (*query.first_disk > *query.last_disk)
        BadValue("--disk", typed, "the first disk of the range is above the last");
}

// The catalogue as mirvel's /D takes it (dos_path.h). Empty when the drive
// has no directory; its variable is then drive_variable.
std::string HostPathOf(const std::string& dos_path, std::string& drive_variable)
{
    DosPath path = ParseDosPath(dos_path, [](const char* name) -> const char* { return std::getenv(name); });
    drive_variable = path.drive_variable;
    if (path.drive_missing)
        return {};
    std::string host_path(path.host_length, '\0');
    WriteHostPath(path, host_path.data());
    return host_path;
}

// The catalogues in the order given; without -c, mirvel's own default. A
// drive without a directory is said when its catalogue would be read, so
// that the others still answer.
std::vector<CatalogueSource> CataloguesOf(const std::vector<std::string>& typed)
{
    if (typed.empty()) {
        CatalogueSource source;
        source.given = "d:\\afu";
        std::string drive_variable;
        source.path = HostPathOf(source.given, drive_variable);
        if (source.path.empty())
            source.problem =
                "no catalogue given, and the default d:\\afu has no drive D (set MIRVEL_DRIVE_D, or use -c FILE)";
        return {source};
    }
    std::vector<CatalogueSource> sources;
    for (const std::string& dos_path : typed) {
        if (dos_path.empty())
            BadValue("-c", dos_path, "an empty value");
        CatalogueSource source;
        source.given = ShownArgument(dos_path);
        // Given twice, standard input is the same file twice: the reading
        // takes it once, as any other.
        if (dos_path == "-") {
            source.path = dos_path;
            // As grep names it among files.
            source.given = "(standard input)";
        } else {
            std::string drive_variable;
            source.path = HostPathOf(dos_path, drive_variable);
            if (source.path.empty())
                source.problem =
                    fmt::format("-c '{}': the drive has no directory (set {})", source.given, drive_variable);
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

// grep's users type the files after the pattern: a word that names a file
// is still a word that every entry must hold, but a note says how to ask
// that file instead.
void NoteWordsNamingFiles(const std::vector<std::string>& words, std::vector<std::string>& notes)
{
    for (const std::string& word : words) {
        std::error_code error;
        std::filesystem::file_status status = std::filesystem::status(word, error);
        if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
            continue;
        notes.push_back(fmt::format("the word '{}' names a file, but is searched for as a word in every entry; "
                                    "to read it as a catalogue, give -c '{}' (one -c for each catalogue)",
            ShownArgument(word), ShownArgument(word)));
    }
}

// A catalogue holds the first 12 characters of a name, as mirvel cut it:
// a long name typed whole, without wildcards, finds its entry by those 12.
// A pattern with wildcards that needs more characters than that can match
// no entry, which a note says.
void FitNameToCatalogue(std::string& pattern, std::string_view typed, std::vector<std::string>& notes)
{
    constexpr std::size_t NameWidth = catalogue_layout::NameWidth;
    if (pattern.find_first_of("*?") == std::string::npos) {
        if (pattern.size() > NameWidth)
            pattern.resize(NameWidth);
        return;
    }
    std::size_t needed = pattern.size() - static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), '*'));
    if (needed > NameWidth)
        notes.push_back(fmt::format("--name '{}': a catalogue holds only the first {} characters of a name, and "
                                    "this pattern needs at least {}: it matches none",
            ShownArgument(typed), NameWidth, needed));
}

// An option whose value is one of the names of a map, in either case: the
// value as typed, and the names it is found among.
template <typename Value>
struct Choice {
    std::string name; // the option, as "--format"
    const std::map<std::string, Value>& choices;
    std::string typed = {};
    CLI::Option* option = nullptr;
};

template <typename Value>
CLI::Option* AddChoice(CLI::App& app, Choice<Value>& choice, const std::string& help, const std::string& value_name)
{
    choice.option = app.add_option(choice.name, choice.typed, help)->type_name(value_name);
    return choice.option;
}

// The choice typed, found in either case. An empty or unknown value is an
// error that names the option and the value, as for every other option.
template <typename Value>
Value ChoiceOf(const Choice<Value>& choice)
{
    const std::string& typed = choice.typed;
    const std::string_view option = choice.name;
    if (typed.empty())
        BadValue(option, typed, "an empty value");
    std::string lower = typed;
    for (char& c : lower)
        c = AsciiLower(c);
    auto found = choice.choices.find(lower);
    if (found != choice.choices.end())
        return found->second;
    std::string names;
    for (const auto& named : choice.choices)
        names += (names.empty() ? "" : ", ") + named.first;
    BadValue(option, typed, fmt::format("not one of {}", names));
}

// What CLI11 is given: an option shown as NAME[=VALUE] alone becomes
// NAME=DEFAULT. "--from=" is an empty value, which CLI11 would take from
// the next argument instead.
std::vector<std::string> ParsedArguments(const CLI::App& app, const std::vector<ArgumentValue>& arguments)
{
    std::vector<std::string> parsed;
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
        const CLI::Option* option = ValueOption(app, argument->option);
        std::string_view typed = argument->typed;
        if (option != nullptr && typed.ends_with('=') && typed.substr(0, typed.size() - 1) == argument->option)
            BadValue(argument->option, "", "an empty value");
        if (option != nullptr && typed == argument->option && ValueOnlyAfterEquals(*option))
            parsed.push_back(fmt::format("{}={}", typed, option->get_default_str()));
        else
            parsed.emplace_back(typed);
    }
    return parsed; // in reverse, as CLI11 takes them
}

// CLI11's help, but that an option's own text (--color's "[=WHEN]")
// follows its name without a blank, as the value follows the "=".
struct HelpFormatter final : CLI::Formatter {
    std::string make_option_opts(const CLI::Option* option) const override
    {
        if (!option->get_option_text().empty())
            return option->get_option_text();
        return CLI::Formatter::make_option_opts(option);
    }
};

const std::map<std::string, EntryKind> KindChoices = {
    {"mail", EntryKind::Mail}, {"jas", EntryKind::Jas}, {"cluster", EntryKind::Cluster}};
const std::map<std::string, OutputFormat> FormatChoices = {{"table", OutputFormat::Table}, {"tsv", OutputFormat::Tsv},
    {"csv", OutputFormat::Csv}, {"jsonl", OutputFormat::Jsonl}};
const std::map<std::string, ColourWhen> ColourChoices = {
    {"never", ColourWhen::Never}, {"always", ColourWhen::Always}, {"auto", ColourWhen::Auto}};

// The options as typed, before they are checked: each option's value, and
// for an optional one whether it was given.
struct TypedOptions {
    std::vector<std::string> words;
    std::vector<std::string> catalogues;
    std::string from, to, route, subject, name, disk, since, until;
    const CLI::Option *from_option = nullptr, *to_option = nullptr, *route_option = nullptr, *subject_option = nullptr,
                      *name_option = nullptr, *disk_option = nullptr, *since_option = nullptr, *until_option = nullptr;
    Choice<EntryKind> kind {.name = "--kind", .choices = KindChoices};
    Choice<OutputFormat> format {.name = "--format", .choices = FormatChoices, .typed = "table"};
    Choice<ColourWhen> colour {.name = "--color", .choices = ColourChoices, .typed = "auto"};
    bool disks = false, duplicates = false, latest = false, count = false;
    ShowOptions show;
};

// The options that say what an entry must be.
void AddQueryOptions(CLI::App& app, TypedOptions& typed)
{
    app.add_option("WORD", typed.words, "a word that occurs somewhere in the entry line")->type_name("");
    app.add_option("-c,--catalogue", typed.catalogues,
           "a catalogue, as mirvel's /D takes it (default d:\\afu through MIRVEL_DRIVE_D; - reads standard input); "
           "may be repeated, one catalogue each (-c a.txt -c b.txt): the query asks each of them in turn")
        ->type_name("FILE")
        // One catalogue for each -c, however often it is given.
        ->option_text(" FILE")
        ->allow_extra_args(false);
    typed.from_option =
        app.add_option("--from", typed.from, "the sender, the whole field; * and ? are wildcards")->type_name("CALL");
    typed.to_option =
        app.add_option("--to", typed.to, "the addressee, the whole field; * and ? are wildcards")->type_name("CALL");
    typed.route_option =
        app.add_option("--route", typed.route, "the mailbox after @ (mail only); * and ? are wildcards")
            ->type_name("CALL");
    typed.subject_option =
        app.add_option("--subject", typed.subject, "a text that occurs in the subject, ignoring case")
            ->type_name("TEXT");
    typed.disk_option =
        app.add_option("--disk", typed.disk, "a disk number N or a range N-M (0 to 65535)")->type_name("N[-M]");
    typed.name_option = app.add_option("--name", typed.name,
                               "the file name; * and ? are wildcards; without them, a name longer than the 12 "
                               "characters that a catalogue holds is cut to those 12")
                            ->type_name("PATTERN");
    AddChoice(app, typed.kind, "mail, jas or cluster, in either case", "KIND");
    typed.since_option =
        app.add_option("--since", typed.since, "entries dated on or after DATE (YYYY-MM-DD or dd.mm.yy)")
            ->type_name("DATE");
    typed.until_option = app.add_option("--until", typed.until, "entries dated on or before DATE")->type_name("DATE");
    app.add_flag("--latest", typed.latest,
        "only the latest runs of each disk count: its last finished run, and each earlier finished run that shares "
        "no entry name with a later one (a part of the disk, such as a directory catalogued on its own)");
}

// The options that say what the answer is and how it looks.
void AddAnswerOptions(CLI::App& app, TypedOptions& typed)
{
    app.add_flag("--disks", typed.disks, "one line per disk instead of entries");
    app.add_flag("--duplicates", typed.duplicates,
        "entries with the same kind, sender, addressee, date and subject on more than one disk");
    app.add_flag("--count", typed.count,
        "print only the number of what would be shown; with several catalogues one line NAME:COUNT for each "
        "(with --duplicates, whose groups span them, one total)");
    AddChoice(app, typed.format, "table (default), tsv, csv or jsonl", "FORMAT");
    AddChoice(app, typed.colour,
        "mark the matched text in the table: never, always, or auto (the default, and --color alone): when standard "
        "output is a terminal and NO_COLOR is not set or empty",
        "WHEN")
        ->option_text("[=WHEN]")
        ->default_str("auto");
    AddShowOptions(app, typed.show);
    app.set_version_flag("--version", "mirvel-find " MIRVEL_VERSION);
    app.footer("Exit status: 0 when something matched, 1 when nothing did, 2 on an error.\nSee mirvel-find(1).");
    app.positionals_at_end(false);
    app.formatter(std::make_shared<HelpFormatter>());
}

// Parses the arguments into typed; false when they ask only for the help
// or the version, which is then text_to_print.
bool ParseArguments(CLI::App& app, int argc, char** argv, std::string& text_to_print)
{
    std::vector<ArgumentValue> arguments = ArgumentValues(app, argc, argv);
    CheckUtf8(arguments);
    try {
        app.parse(ParsedArguments(app, arguments));
    } catch (const CLI::CallForHelp&) {
        text_to_print = app.help();
        return false;
    } catch (const CLI::CallForVersion& version) {
        text_to_print = std::string(version.what()) + "\n";
        return false;
    } catch (const CLI::ParseError& error) {
        StopFind(fmt::format("{} (see mirvel-find --help)", ShownArgument(error.what())));
    }
    return true;
}

// The query's texts, each checked; the notes on what they may not do.
void TakeQueryTexts(const TypedOptions& typed, Query& query, std::vector<std::string>& notes)
{
    for (const std::string& word : typed.words)
        query.words.push_back(QueryText("WORD", word));
    NoteWordsNamingFiles(typed.words, notes);
    SetQueryText(query.from, "--from", typed.from_option, typed.from);
    SetQueryText(query.to, "--to", typed.to_option, typed.to);
    SetQueryText(query.route, "--route", typed.route_option, typed.route);
    SetQueryText(query.name, "--name", typed.name_option, typed.name);
    if (query.name)
        FitNameToCatalogue(*query.name, typed.name, notes);
    SetQueryText(query.subject, "--subject", typed.subject_option, typed.subject);
    if (typed.kind.option->count() > 0)
        query.kind = ChoiceOf(typed.kind);
}

// The query's disks and days, each checked.
void TakeQueryRanges(const TypedOptions& typed, Query& query)
{
    if (typed.disk_option->count() > 0)
        ReadDiskRange(typed.disk, query);
    if (typed.since_option->count() > 0)
        query.since = QueryDate("--since", typed.since);
    if (typed.until_option->count() > 0)
        query.until = QueryDate("--until", typed.until);
}

// The mode and the catalogues; the answer's look was taken before them.
void TakeMode(const TypedOptions& typed, FindSettings& settings)
{
    if (typed.disks && typed.duplicates)
        StopFind("--disks and --duplicates are two answers: give one of them");
    settings.catalogues = CataloguesOf(typed.catalogues);
    if (typed.disks)
        settings.mode = FindMode::Disks;
    if (typed.duplicates)
        settings.mode = FindMode::Duplicates;
    settings.show = TakeShowOptions(typed.show,
        {.disks = typed.disks,
            .duplicates = typed.duplicates,
            .count = settings.count,
            .delimited_format = settings.format == OutputFormat::Csv ? "csv"
                : settings.format == OutputFormat::Tsv               ? "tsv"
                                                                     : nullptr});
}

} // namespace

CommandLine ReadCommandLine(int argc, char** argv)
{
    CommandLine command_line;
    FindSettings& settings = command_line.settings;
    CLI::App app {"Answers which disk of a mirvel catalogue holds a text.\n"
                  "Every condition given must hold; WORDs are found anywhere in the entry, ignoring case.",
        "mirvel-find"};
    TypedOptions typed;
    AddQueryOptions(app, typed);
    AddAnswerOptions(app, typed);
    if (!ParseArguments(app, argc, argv, command_line.text_to_print))
        return command_line;
    // Of two bad values, the one checked first is said: keep this order.
    settings.latest = typed.latest;
    settings.count = typed.count;
    TakeQueryTexts(typed, settings.query, command_line.notes);
    settings.format = ChoiceOf(typed.format);
    settings.colour = ChoiceOf(typed.colour);
    TakeQueryRanges(typed, settings.query);
    TakeMode(typed, settings);
    PrepareSearches(settings.query);
    return command_line;
}

} // namespace mirvel
