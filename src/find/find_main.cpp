// mirvel-find: asks a mirvel catalogue which disk holds a text.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "find/catalogue_line.h"
#include "find/cp437_text.h"
#include "find/line_scanner.h"
#include "find/output.h"
#include "find/query.h"

namespace {

constexpr int StatusMatched = 0;
constexpr int StatusNoMatch = 1;
constexpr int StatusError = 2;

struct Failure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw Failure {message}; }

// What the user typed (UTF-8) as the catalogue's bytes, upper-cased.
std::string QueryText(const std::string& typed)
{
    std::string cp437, unmatched;
    if (!Utf8ToCp437(typed, cp437, unmatched))
        Fail(fmt::format("'{}' in '{}' has no code page 437 character, so nothing can match it", unmatched, typed));
    return UpperCased(cp437);
}

std::optional<std::string> OptionalQueryText(const std::string& typed)
{
    if (typed.empty())
        return std::nullopt;
    return QueryText(typed);
}

CalendarDate QueryDate(const std::string& typed, const char* option)
{
    CalendarDate day = ParseQueryDate(typed);
    if (!IsRealDate(day))
        Fail(fmt::format("{} {}: not a date (YYYY-MM-DD or dd.mm.yy)", option, typed));
    return day;
}

void ReadDiskRange(const std::string& typed, Query& query)
{
    std::size_t dash = typed.find('-');
    auto number = [&](const std::string& text) {
        if (text.empty() || text.size() > 5 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Fail(fmt::format("--disk {}: not a disk number or range (N or N-M)", typed));
        return static_cast<unsigned>(std::stoul(text));
    };
    query.first_disk = number(typed.substr(0, dash));
    query.last_disk = dash == std::string::npos ? *query.first_disk : number(typed.substr(dash + 1));
}

// The catalogue mirvel writes by default, d:\afu, on the directory that
// stands for drive D.
std::string DefaultCatalogue()
{
    const char* drive = std::getenv("MIRVEL_DRIVE_D");
    if (drive == nullptr || *drive == '\0')
        Fail("no catalogue given, and the default d:\\afu has no drive D (set MIRVEL_DRIVE_D, or use -c FILE)");
    return std::string(drive) + "/afu";
}

struct Settings {
    std::string catalogue;
    Query query;
    OutputFormat format = OutputFormat::Table;
    bool latest = false, disks = false, duplicates = false, count = false;
};

// The state of one pass over the catalogue.
struct Search {
    const Settings& settings;
    Output& output;
    std::unordered_map<unsigned, std::size_t> last_run_of_disk = {}; // for --latest
    std::size_t run = 0;
    // Matches waiting for their run's closing line, which gives their run's
    // date: the lines themselves, one after another, and where each stands.
    struct KeptLine {
        std::size_t offset, size, number;
    };
    std::string pending_bytes = {};
    std::vector<KeptLine> pending = {};
    std::size_t matches = 0;
    std::size_t other_lines = 0, first_other_line = 0;
    bool header_shown = false;

    std::map<unsigned, DiskSummary> disks = {};
    std::map<unsigned, DiskSummary> disks_in_run = {};

    std::unordered_map<std::string, std::size_t> group_of = {};
    // --duplicates reads the catalogue twice. The first pass learns which
    // entries' keys stand on more than one disk, by a hash of the key, so
    // that it holds a few bytes per entry rather than the entries; the
    // second keeps only the entries of those keys, grouped by the key itself.
    struct KeyOnDisk {
        std::size_t hash;
        unsigned disk;
        auto operator<=>(const KeyOnDisk&) const = default;
    };
    bool learning_keys = false;
    std::vector<KeyOnDisk> keys_on_disks = {};
    std::vector<std::size_t> keys_on_two_disks = {}; // sorted

    struct GroupedEntry {
        std::string line;
        unsigned disk;
        EntryPlace place;
    };
    std::vector<std::vector<GroupedEntry>> groups = {};

    void Line(std::string_view line, std::size_t number, bool may_match)
    {
        switch (ClassifyCatalogueLine(line)) {
        case LineKind::Closing: EndRun(ClosingLineDate(line)); return;
        case LineKind::Other:
            if (other_lines++ == 0)
                first_other_line = number;
            return;
        case LineKind::Entry: break;
        }
        if (!may_match)
            return;
        if (settings.latest && last_run_of_disk[EntryDisk(line)] != run)
            return;
        EntryFields fields = ParseEntry(line);
        if (!EntryMatches(settings.query, line, fields))
            return;
        if (settings.duplicates) {
            std::size_t hash = KeyHash(fields);
            if (learning_keys) {
                keys_on_disks.push_back({hash, fields.disk});
                return;
            }
            if (std::binary_search(keys_on_two_disks.begin(), keys_on_two_disks.end(), hash))
                Keep(line, number);
            return;
        }
        if (settings.disks) {
            DiskSummary& summary = disks_in_run[fields.disk];
            summary.disk = fields.disk;
            ++summary.entries;
            ++(fields.kind == EntryKind::Mail       ? summary.mail
                    : fields.kind == EntryKind::Jas ? summary.jas
                                                    : summary.cluster);
        } else if (settings.format == OutputFormat::Table || settings.count) {
            Show(fields, {number, {}}); // neither shows a run date
        } else {
            Keep(line, number);
        }
    }

    void Keep(std::string_view line, std::size_t number)
    {
        pending.push_back({pending_bytes.size(), line.size(), number});
        pending_bytes.append(line);
    }

    void EndRun(CalendarDate date)
    {
        for (const KeptLine& kept : pending) {
            std::string_view line(pending_bytes.data() + kept.offset, kept.size);
            if (settings.duplicates)
                Group(line, {kept.number, date});
            else
                Show(ParseEntry(line), {kept.number, date});
        }
        pending.clear();
        pending_bytes.clear();
        for (auto& [disk, in_run] : disks_in_run) {
            DiskSummary& summary = disks[disk];
            std::size_t runs = summary.runs + 1;
            summary = in_run;
            summary.runs = runs;
            summary.last_run_date = date;
        }
        disks_in_run.clear();
        ++run;
    }

    // An entry that is an answer: shown, or only counted.
    void Show(const EntryFields& fields, const EntryPlace& place, std::size_t group = 0)
    {
        ++matches;
        if (settings.count)
            return;
        if (!header_shown)
            output.EntryHeader();
        header_shown = true;
        output.Entry(fields, place, group);
        // Passed on in large blocks, so that what waits stays small however
        // much matches.
        if (output.buffer.size() > (1 << 16) && !output.Flush())
            Fail("cannot write the output: " + std::string(std::strerror(errno)));
    }

    static std::size_t KeyHash(const EntryFields& fields)
    {
        std::size_t hash = static_cast<std::size_t>(fields.kind);
        for (std::string_view part : {fields.from, fields.to, fields.date, fields.subject})
            hash = hash * 1000003 ^ std::hash<std::string_view> {}(part);
        return hash;
    }

    // After the first pass: the keys seen on two disks or more, and a fresh
    // start for the second.
    void KeysLearnt()
    {
        std::sort(keys_on_disks.begin(), keys_on_disks.end());
        keys_on_disks.erase(std::unique(keys_on_disks.begin(), keys_on_disks.end()), keys_on_disks.end());
        for (std::size_t i = 1; i < keys_on_disks.size(); ++i) {
            if (keys_on_disks[i].hash == keys_on_disks[i - 1].hash &&
                (keys_on_two_disks.empty() || keys_on_two_disks.back() != keys_on_disks[i].hash))
                keys_on_two_disks.push_back(keys_on_disks[i].hash);
        }
        keys_on_disks = {};
        learning_keys = false;
        run = 0;
        other_lines = 0;
        first_other_line = 0;
    }

    void Group(std::string_view line, const EntryPlace& place)
    {
        EntryFields fields = ParseEntry(line);
        std::string key = fmt::format(
            "{}\n{}\n{}\n{}\n{}", EntryKindName(fields.kind), fields.from, fields.to, fields.date, fields.subject);
        auto [found, added] = group_of.try_emplace(key, groups.size());
        if (added)
            groups.emplace_back();
        groups[found->second].push_back({std::string(line), fields.disk, place});
    }

    void Finish()
    {
        EndRun({}); // entries after the last closing line: a run that was stopped
        if (settings.disks) {
            for (const auto& [disk, summary] : disks) {
                if (matches++ == 0 && !settings.count)
                    output.DiskHeader();
                if (!settings.count)
                    output.Disk(summary);
            }
        } else if (settings.duplicates) {
            output.with_group = true;
            std::size_t shown_groups = 0;
            for (const auto& group : groups) {
                std::vector<unsigned> on_disks;
                for (const auto& record : group)
                    on_disks.push_back(record.disk);
                std::sort(on_disks.begin(), on_disks.end());
                if (std::unique(on_disks.begin(), on_disks.end()) - on_disks.begin() < 2)
                    continue;
                if (shown_groups++ > 0 && !settings.count)
                    output.GroupBreak();
                for (const auto& entry : group)
                    Show(ParseEntry(entry.line), entry.place, shown_groups);
            }
        }
        // The number of what would have been shown: entries, or disks.
        if (settings.count)
            output.Text(std::to_string(matches));
    }
};

Settings ReadSettings(int argc, char** argv, int& exit_status)
{
    Settings settings;
    std::vector<std::string> words;
    std::string from, to, route, subject, name, disk, kind, since, until, format = "table";
    CLI::App app {"Answers which disk of a mirvel catalogue holds a text.\n"
                  "Every condition given must hold; WORDs are found anywhere in the entry, ignoring case.",
        "mirvel-find"};
    app.add_option("WORD", words, "a word that occurs somewhere in the entry line");
    app.add_option("-c,--catalogue", settings.catalogue,
        "the catalogue (default d:\\afu through MIRVEL_DRIVE_D; - reads standard input)");
    app.add_option("--from", from, "the sender, the whole field; * and ? are wildcards");
    app.add_option("--to", to, "the addressee, the whole field; * and ? are wildcards");
    app.add_option("--route", route, "the mailbox after @ (mail only); * and ? are wildcards");
    app.add_option("--subject", subject, "a text that occurs in the subject, ignoring case");
    app.add_option("--disk", disk, "a disk number N or a range N-M");
    app.add_option("--name", name, "the file name; * and ? are wildcards");
    app.add_option("--kind", kind, "mail, jas or cluster")->check(CLI::IsMember({"mail", "jas", "cluster"}));
    app.add_option("--since", since, "entries dated on or after DATE (YYYY-MM-DD or dd.mm.yy)");
    app.add_option("--until", until, "entries dated on or before DATE");
    app.add_flag("--latest", settings.latest, "where a disk was catalogued more than once, only its last run counts");
    auto* disks = app.add_flag("--disks", settings.disks, "one line per disk instead of entries");
    auto* duplicates = app.add_flag("--duplicates", settings.duplicates,
        "entries with the same kind, sender, addressee, date and subject on more than one disk");
    app.add_flag("--count", settings.count, "print only the number of matches");
    app.add_option("--format", format, "table (default), tsv, csv or jsonl")
        ->check(CLI::IsMember({"table", "tsv", "csv", "jsonl"}));
    disks->excludes(duplicates);
    app.set_version_flag("--version", "mirvel-find 1.0.0");
    app.footer("Exit status: 0 when something matched, 1 when nothing did, 2 on an error.\nSee mirvel-find(1).");
    app.positionals_at_end(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            exit_status = app.exit(error); // --help, --version
            return settings;
        }
        Fail(fmt::format("{} (see mirvel-find --help)", error.what()));
    }
    exit_status = -1;
    if (settings.catalogue.empty())
        settings.catalogue = DefaultCatalogue();
    Query& query = settings.query;
    for (const auto& word : words)
        query.words.push_back(QueryText(word));
    query.from = OptionalQueryText(from);
    query.to = OptionalQueryText(to);
    query.route = OptionalQueryText(route);
    query.name = OptionalQueryText(name);
    query.subject = OptionalQueryText(subject);
    if (!disk.empty())
        ReadDiskRange(disk, query);
    if (!kind.empty())
        query.kind = kind == "mail" ? EntryKind::Mail : kind == "jas" ? EntryKind::Jas : EntryKind::Cluster;
    if (!since.empty())
        query.since = QueryDate(since, "--since");
    if (!until.empty())
        query.until = QueryDate(until, "--until");
    settings.format = format == "tsv" ? OutputFormat::Tsv
        : format == "csv"             ? OutputFormat::Csv
        : format == "jsonl"           ? OutputFormat::Jsonl
                                      : OutputFormat::Table;
    return settings;
}

// Reads the catalogue once through visit: from the file, or from the copy
// of standard input kept for a second pass.
struct Catalogue {
    std::string path;
    int handle = -1;
    bool from_standard_input = false;
    bool read_once = false; // kept holds it all
    std::string kept;
    std::string Name() const { return from_standard_input ? "standard input" : path; }
};

// All of a catalogue that cannot be read twice (standard input, a pipe),
// kept for the second pass.
std::string ReadAll(int handle, const std::string& name)
{
    std::string kept;
    char block[1 << 16];
    for (ssize_t count; (count = read(handle, block, sizeof block)) != 0;) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            Fail(name + ": " + std::strerror(errno));
        kept.append(block, static_cast<std::size_t>(count));
    }
    return kept;
}

Catalogue OpenCatalogue(const std::string& path, bool two_passes)
{
    Catalogue catalogue;
    catalogue.path = path;
    if (path == "-") {
        catalogue.from_standard_input = true;
        catalogue.handle = STDIN_FILENO;
    } else {
        // Only ever opened for reading: its bytes and mode stay as they are.
        catalogue.handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (catalogue.handle < 0)
            Fail(path + ": " + std::strerror(errno));
    }
    struct stat status;
    if (fstat(catalogue.handle, &status) != 0)
        Fail(catalogue.Name() + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        Fail(catalogue.Name() + ": " + std::strerror(EISDIR));
    if (two_passes && !S_ISREG(status.st_mode)) {
        catalogue.kept = ReadAll(catalogue.handle, catalogue.Name());
        catalogue.read_once = true;
    }
    return catalogue;
}

void Pass(Catalogue& catalogue, std::string_view literal, const LineVisitor& visit, bool first_pass_done)
{
    if (catalogue.read_once) {
        ScanLines(catalogue.kept, literal, visit);
        return;
    }
    if (first_pass_done && lseek(catalogue.handle, 0, SEEK_SET) != 0)
        Fail(catalogue.Name() + ": " + std::strerror(errno));
    if (!ScanLines(catalogue.handle, literal, visit))
        Fail(catalogue.Name() + ": " + std::strerror(errno));
}

int Run(int argc, char** argv)
{
    int exit_status = -1;
    Settings settings = ReadSettings(argc, argv, exit_status);
    if (exit_status >= 0)
        return exit_status;
    Catalogue catalogue = OpenCatalogue(settings.catalogue, settings.latest || settings.duplicates);
    Output output;
    output.format = settings.format;
    Search search {.settings = settings, .output = output};

    if (settings.latest) {
        // Which run is each disk's last: a disk catalogued again must not
        // show its old contents too.
        std::size_t run = 0;
        Pass(
            catalogue, {},
            [&](std::string_view line, std::size_t, bool) {
                LineKind kind = ClassifyCatalogueLine(line);
                if (kind == LineKind::Entry)
                    search.last_run_of_disk[EntryDisk(line)] = run;
                else if (kind == LineKind::Closing)
                    ++run;
            },
            false);
    }
    LineVisitor visit = [&](std::string_view line, std::size_t number, bool may_match) {
        search.Line(line, number, may_match);
    };
    if (settings.duplicates) {
        search.learning_keys = true;
        Pass(catalogue, RequiredLiteral(settings.query), visit, settings.latest);
        search.KeysLearnt();
    }
    Pass(catalogue, RequiredLiteral(settings.query), visit, settings.latest || settings.duplicates);
    search.Finish();
    if (!output.Flush() || std::fflush(stdout) != 0)
        Fail("cannot write the output: " + std::string(std::strerror(errno)));
    if (search.other_lines > 0)
        fmt::print(stderr, "mirvel-find: {}: {} {} neither an entry nor a closing line (the first is line {})\n",
            catalogue.Name(), search.other_lines, search.other_lines == 1 ? "line is" : "lines are",
            search.first_other_line);
    return search.matches > 0 ? StatusMatched : StatusNoMatch;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const Failure& failure) {
        fmt::print(stderr, "mirvel-find: {}\n", failure.message);
        return StatusError;
    } catch (const std::exception& error) {
        fmt::print(stderr, "mirvel-find: {}\n", error.what());
        return StatusError;
    }
}
