#include "find/find_settings.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <map>
#include <vector>

#include "catalogue/catalogue_layout.h"
#include "find/cp437_text.h"
#include "find/find_failure.h"
#include "mirvel_version.h"
#include "text/ascii.h"
#include "text/cp437.h"

namespace {

// A value as it may be shown: UTF-8 characters as they are, every byte
// that is not one, and every control character, escaped, so that nothing
// reaches the terminal raw.
std::string Shown(std::string_view value)
{
    std::string shown;
    for (std::size_t at = 0; at < value.size();) {
        Utf8Character character = DecodeUtf8(value.substr(at));
        bool control = character.code_point < 0x20 || (character.code_point >= 0x7F && character.code_point < 0xA0);
        if (character.status == Utf8Status::Valid && !control) {
            shown.append(value.substr(at, character.length));
            at += character.length;
        } else {
            shown += fmt::format("\\x{:02X}", static_cast<unsigned char>(value[at]));
            ++at;
        }
    }
    return shown;
}

[[noreturn]] void BadValue(std::string_view option, std::string_view value, std::string_view why)
{
    StopFind(fmt::format("{} '{}': {}", option, Shown(value), why));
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

// An option whose value is the next argument.
bool TakesValue(std::string_view argument)
{
    for (std::string_view option : {"-c", "--catalogue", "--from", "--to", "--route", "--subject", "--disk", "--name",
             "--kind", "--since", "--until", "--format"}) {
        if (argument == option)
            return true;
    }
    return false;
}

// Every argument must be UTF-8: it is named as what it is, its bad byte
// shown escaped.
void CheckUtf8(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::size_t bad = FirstNonUtf8(argument);
        if (bad == std::string_view::npos)
            continue;
        std::string_view option = i > 1 && TakesValue(argv[i - 1]) ? std::string_view(argv[i - 1]) : "WORD";
        if (argument.starts_with("--") && argument.find('=') != std::string_view::npos) {
            option = argument.substr(0, argument.find('='));
            argument = argument.substr(argument.find('=') + 1);
            bad = FirstNonUtf8(argument);
        }
        StopFind(fmt::format("{} '{}': not UTF-8 (the byte \\x{:02X})", option, Shown(argument),
            static_cast<unsigned char>(argument[bad])));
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

// The catalogue as mirvel's /D takes it: a drive letter stands for the
// directory in MIRVEL_DRIVE_<LETTER>, and backslashes are separators.
// Empty when the drive has no directory.
std::string HostPathOf(const std::string& dos_path, std::string& drive_variable)
{
    std::string rest = dos_path;
    std::string directory;
    if (rest.size() >= 2 && rest[1] == ':' && IsAsciiLetter(rest[0])) {
        char letter = AsciiUpper(rest[0]);
        drive_variable = fmt::format("MIRVEL_DRIVE_{}", letter);
        const char* value = std::getenv(drive_variable.c_str());
        if (value == nullptr || *value == '\0')
            return {};
        directory = std::string(value) + "/";
        rest.erase(0, 2);
    }
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return directory + rest;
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
    bool standard_input = false;
    for (const std::string& dos_path : typed) {
        if (dos_path.empty())
            BadValue("-c", dos_path, "an empty value");
        CatalogueSource source;
        source.given = Shown(dos_path);
        if (dos_path == "-") {
            if (standard_input)
                BadValue("-c", dos_path, "standard input can be read only once");
            standard_input = true;
            source.path = dos_path;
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
            Shown(typed), NameWidth, needed));
}

// An option whose value is one of choices' names, in either case.
template <typename Value>
CLI::Option* AddChoice(CLI::App& app, const std::string& option, std::string& typed,
    const std::map<std::string, Value>&, const std::string& help, const std::string& value_name)
{
    return app.add_option(option, typed, help)->type_name(value_name);
}

// The choice typed for option, found in either case. An empty or unknown
// value is an error that names the option and the value, as for every
// other option.
template <typename Value>
Value ChoiceOf(std::string_view option, const std::string& typed, const std::map<std::string, Value>& choices)
{
    if (typed.empty())
        BadValue(option, typed, "an empty value");
    std::string lower = typed;
    for (char& c : lower)
        c = AsciiLower(c);
    auto found = choices.find(lower);
    if (found != choices.end())
        return found->second;
    std::string names;
    for (const auto& choice : choices)
        names += (names.empty() ? "" : ", ") + choice.first;
    BadValue(option, typed, fmt::format("not one of {}", names));
}

// --color alone means auto, as in grep; its value follows only after "=",
// so the word after a bare --color stays a word of the query. "--from=" is
// an empty value, which CLI11 would take from the next argument instead.
std::vector<std::string> Arguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = argc - 1; i >= 1; --i) {
        std::string_view argument = argv[i];
        if (argument.ends_with('=') && (TakesValue(argument.substr(0, argument.size() - 1)) || argument == "--color="))
            BadValue(argument.substr(0, argument.size() - 1), "", "an empty value");
        arguments.push_back(argument == "--color" ? "--color=auto" : argv[i]);
    }
    return arguments; // in reverse, as CLI11 takes them
}

} // namespace

CommandLine ReadCommandLine(int argc, char** argv)
{
    CheckUtf8(argc, argv);
    CommandLine command_line;
    FindSettings& settings = command_line.settings;
    Query& query = settings.query;
    std::vector<std::string> words;
    std::vector<std::string> catalogues;
    std::string from, to, route, subject, name, disk, since, until;
    bool disks = false, duplicates = false;
    CLI::App app {"Answers which disk of a mirvel catalogue holds a text.\n"
                  "Every condition given must hold; WORDs are found anywhere in the entry, ignoring case.",
        "mirvel-find"};
    app.add_option("WORD", words, "a word that occurs somewhere in the entry line")->type_name("");
    app.add_option("-c,--catalogue", catalogues,
           "a catalogue, as mirvel's /D takes it (default d:\\afu through MIRVEL_DRIVE_D; - reads standard input); "
           "given more than once, the query asks each of them in turn")
        ->type_name("FILE")
        ->allow_extra_args(false);
    auto* from_option =
        app.add_option("--from", from, "the sender, the whole field; * and ? are wildcards")->type_name("CALL");
    auto* to_option =
        app.add_option("--to", to, "the addressee, the whole field; * and ? are wildcards")->type_name("CALL");
    auto* route_option =
        app.add_option("--route", route, "the mailbox after @ (mail only); * and ? are wildcards")->type_name("CALL");
    auto* subject_option =
        app.add_option("--subject", subject, "a text that occurs in the subject, ignoring case")->type_name("TEXT");
    auto* disk_option =
        app.add_option("--disk", disk, "a disk number N or a range N-M (0 to 65535)")->type_name("N[-M]");
    auto* name_option = app.add_option("--name", name,
                               "the file name; * and ? are wildcards; without them, a name longer than the 12 "
                               "characters that a catalogue holds is cut to those 12")
                            ->type_name("PATTERN");
    const std::map<std::string, EntryKind> kinds = {
        {"mail", EntryKind::Mail}, {"jas", EntryKind::Jas}, {"cluster", EntryKind::Cluster}};
    std::string kind, format = "table", color = "auto";
    auto* kind_option = AddChoice(app, "--kind", kind, kinds, "mail, jas or cluster, in either case", "KIND");
    auto* since_option =
        app.add_option("--since", since, "entries dated on or after DATE (YYYY-MM-DD or dd.mm.yy)")->type_name("DATE");
    auto* until_option = app.add_option("--until", until, "entries dated on or before DATE")->type_name("DATE");
    app.add_flag("--latest", settings.latest, "only the latest run of each disk counts: its last finished run");
    app.add_flag("--disks", disks, "one line per disk instead of entries");
    app.add_flag("--duplicates", duplicates,
        "entries with the same kind, sender, addressee, date and subject on more than one disk");
    app.add_flag("--count", settings.count, "print only the number of what would be shown");
    const std::map<std::string, OutputFormat> formats = {{"table", OutputFormat::Table}, {"tsv", OutputFormat::Tsv},
        {"csv", OutputFormat::Csv}, {"jsonl", OutputFormat::Jsonl}};
    AddChoice(app, "--format", format, formats, "table (default), tsv, csv or jsonl", "FORMAT");
    const std::map<std::string, ColorWhen> color_whens = {
        {"never", ColorWhen::Never}, {"always", ColorWhen::Always}, {"auto", ColorWhen::Auto}};
    AddChoice(app, "--color", color, color_whens,
        "mark the matched text in the table: never, always, or auto (the default, and --color alone): when standard "
        "output is a terminal and NO_COLOR is not set or empty",
        "WHEN");
    app.set_version_flag("--version", "mirvel-find " MIRVEL_VERSION);
    app.footer("Exit status: 0 when something matched, 1 when nothing did, 2 on an error.\nSee mirvel-find(1).");
    app.positionals_at_end(false);
    try {
        app.parse(Arguments(argc, argv));
    } catch (const CLI::CallForHelp&) {
        command_line.text_to_print = app.help();
        // CLI11 writes a value name after a blank; --color's value can only
        // follow an "=". The two texts are the same width, so the columns stay.
        constexpr std::string_view ShownColor = "--color WHEN  ", OptionalColor = "--color[=WHEN]";
        if (std::size_t at = command_line.text_to_print.find(ShownColor); at != std::string::npos)
            command_line.text_to_print.replace(at, ShownColor.size(), OptionalColor);
        if (!command_line.text_to_print.ends_with('\n'))
            command_line.text_to_print.push_back('\n');
        return command_line;
    } catch (const CLI::CallForVersion& version) {
        command_line.text_to_print = std::string(version.what()) + "\n";
        return command_line;
    } catch (const CLI::ParseError& error) {
        StopFind(fmt::format("{} (see mirvel-find --help)", Shown(error.what())));
    }
    for (const std::string& word : words)
        query.words.push_back(QueryText("WORD", word));
    SetQueryText(query.from, "--from", from_option, from);
    SetQueryText(query.to, "--to", to_option, to);
    SetQueryText(query.route, "--route", route_option, route);
    SetQueryText(query.name, "--name", name_option, name);
    if (query.name)
        FitNameToCatalogue(*query.name, name, command_line.notes);
    SetQueryText(query.subject, "--subject", subject_option, subject);
    if (kind_option->count() > 0)
        query.kind = ChoiceOf("--kind", kind, kinds);
    settings.format = ChoiceOf("--format", format, formats);
    settings.color = ChoiceOf("--color", color, color_whens);
    if (disk_option->count() > 0)
        ReadDiskRange(disk, query);
    if (since_option->count() > 0)
        query.since = QueryDate("--since", since);
    if (until_option->count() > 0)
        query.until = QueryDate("--until", until);
    if (disks && duplicates)
        StopFind("--disks and --duplicates are two answers: give one of them");
    settings.catalogues = CataloguesOf(catalogues);
    if (disks)
        settings.mode = FindMode::Disks;
    if (duplicates)
        settings.mode = FindMode::Duplicates;
    PrepareSearches(query);
    return command_line;
}
