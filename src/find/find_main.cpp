// mirvel-find: asks mirvel catalogues which disk holds a text. The bytes
// flow one way: the catalogue reader, the line scanner, the entry reader
// (kinds, fields, runs), the query, one sink for the mode and one printer
// for the format; here they are chosen once and wired together, and each
// catalogue is read in turn.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "find/find_settings.h"
#include "find/read/catalogue_lines.h"
#include "find/read/catalogue_reader.h"
#include "find/read/find_failure.h"
#include "find/show/text_shower.h"
#include "find/take/disks_sink.h"
#include "find/take/duplicates_sink.h"
#include "find/take/entries_sink.h"
#include "find/take/entry_reader.h"

namespace mirvel {

namespace {

constexpr int StatusMatched = 0;
constexpr int StatusNoMatch = 1;
constexpr int StatusError = 2;

bool ColourWanted(const FindSettings& settings)
{
    if (settings.count || settings.format != OutputFormat::Table)
        return false;
    switch (settings.colour) {
    case ColourWhen::Never: return false;
    case ColourWhen::Always: return true;
    case ColourWhen::Auto: break;
    }
    const char* no_colour = std::getenv("NO_COLOR");
    return IsTerminal(1) && (no_colour == nullptr || *no_colour == '\0');
}

// The formats for scripts show each entry's run date; the table and
// --count do not. Runs are learnt first where the answer depends on them:
// the latest runs, the disks' runs, or those run dates. Only the latest
// runs of each disk count for --latest, and for --disks.
EntryPasses PassesOf(const FindSettings& settings)
{
    const bool run_dates = !settings.count && settings.format != OutputFormat::Table;
    return {.query = settings.query,
        .learns_runs = settings.latest || settings.mode != FindMode::Entries || run_dates,
        .only_latest_runs = settings.latest || settings.mode == FindMode::Disks,
        .run_dates = run_dates,
        .dates_alone = run_dates && !settings.latest && settings.mode == FindMode::Entries};
}

// What reading the catalogues tells beside the answer.
struct Reading {
    bool any_read = false;   // a catalogue was read to its end
    bool unreadable = false; // one could not be opened or read
    struct Others {
        std::string catalogue;
        OtherLines lines;
    };
    std::vector<Others> others; // said at the end
};

// A file given twice, however it is spelled, is read once, where it first
// stands.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& file) const
    {
        return std::hash<std::uint64_t> {}(file.device * 0x9E3779B97F4A7C15u ^ file.inode);
    }
};

// Each catalogue in turn into sink: opened, its runs learnt where the
// query needs them, and its entries read. One that cannot be opened or
// read is named on standard error at once and dropped from the sink; the
// others still answer. Where kept is given, it receives the reader of
// every catalogue that began (its file let go, to be opened again when its
// lines are read back), in turn; otherwise each is closed once it is read.
// With counts_each, each catalogue's count is shown once it is read, as
// NAME:COUNT. Once the sink has enough, no catalogue after it is read.
// What the sink has left is shown at the end; how many entries or disks it
// showed.
template <typename Sink>
std::size_t ReadCatalogues(
    const FindSettings& settings, Sink& sink, Reading& reading, CatalogueLines* kept, Output* counts_each)
{
    const EntryPasses passes = PassesOf(settings);
    std::unordered_map<FileIdentity, std::string_view, FileIdentityHash> read_before;
    for (const CatalogueSource& source : settings.catalogues) {
        if (SinkHasEnough(sink))
            break;
        CatalogueReader reader;
        OtherLines others;
        bool begun = false;
        try {
            if (!source.problem.empty())
                StopReadingCatalogue(source.problem);
            reader = OpenCatalogueReader(source.path, passes.learns_runs);
            auto [first, new_file] = read_before.try_emplace({reader.device, reader.inode}, source.given);
            if (!new_file) {
                fmt::print(
                    stderr, "mirvel-find: -c '{}': the same file as '{}', read once\n", source.given, first->second);
                CloseCatalogue(reader);
                continue;
            }
            std::optional<CatalogueRuns> runs;
            // What can be read twice needs no first pass for run dates alone.
            if (passes.learns_runs && !(passes.dates_alone && reader.regular))
                runs = LearnRuns(reader, passes.only_latest_runs);
            const CatalogueRuns* known_runs = runs ? &*runs : nullptr;
            const std::size_t shown_before = SinkShownSoFar(sink);
            SinkBeginCatalogue(sink, source.given, known_runs);
            begun = true;
            ReadEntries(reader, passes, known_runs, sink, others);
            SinkEndCatalogue(sink, known_runs);
            reading.any_read = true;
            if (counts_each != nullptr)
                counts_each->buffer += fmt::format("{}:{}\n", source.given, SinkShownSoFar(sink) - shown_before);
            if (others.count > 0)
                reading.others.push_back({reader.name, others});
        } catch (const FindFailure& failure) {
            if (!failure.catalogue_unreadable)
                throw;
            fmt::print(stderr, "mirvel-find: {}\n", failure.message);
            reading.unreadable = true;
            CloseCatalogue(reader);
            if (begun)
                SinkDropCatalogue(sink);
        }
        if (kept != nullptr && begun) {
            // Never more files open than the limit allows, however many
            // catalogues there are: each is opened again to be read back.
            if (reader.owns_handle)
                CloseCatalogue(reader);
            kept->readers.push_back(std::move(reader));
        } else {
            CloseCatalogue(reader);
        }
    }
    return FinishSink(sink);
}

int Run(int argc, char** argv)
{
    CommandLine command_line = ReadCommandLine(argc, argv);
    Output output = StandardOutput();
    if (!command_line.text_to_print.empty()) {
        output.buffer = command_line.text_to_print;
        FlushOutput(output);
        return StatusMatched;
    }
    for (const std::string& note : command_line.notes)
        fmt::print(stderr, "mirvel-find: {}\n", note);
    const FindSettings& settings = command_line.settings;
    // With one catalogue, the answers do not name it, as grep names no file.
    if (settings.catalogues.size() > 1) {
        for (const CatalogueSource& source : settings.catalogues)
            output.catalogue_width = std::max(output.catalogue_width, CatalogueColumnWidth(source.given));
    }
    Printer printer = settings.count ? CountingPrinter() : PrinterFor(settings.format);
    if (ColourWanted(settings))
        printer.context.marked = &settings.query;

    Reading reading;
    std::size_t shown = 0;
    // With several catalogues, --count counts each, as grep -c counts each
    // file; the groups of --duplicates span them, so it counts them all.
    const bool counts_each = settings.count && settings.catalogues.size() > 1 && settings.mode != FindMode::Duplicates;
    Output* count_output = counts_each ? &output : nullptr;
    TextShower shower;
    shower.settings = settings.show;
    shower.jsonl = settings.format == OutputFormat::Jsonl;
    switch (settings.mode) {
    case FindMode::Entries: {
        EntriesSink sink {.output = output, .printer = printer};
        if (settings.show.wanted)
            sink.shower = &shower;
        shown = ReadCatalogues(settings, sink, reading, nullptr, count_output);
        break;
    }
    case FindMode::Disks: {
        DisksSink sink {.output = output, .printer = printer};
        shown = ReadCatalogues(settings, sink, reading, nullptr, count_output);
        break;
    }
    case FindMode::Duplicates: {
        // The groups span the catalogues: each is read back at the end.
        CatalogueLines lines;
        DuplicatesSink sink {.output = output, .printer = printer, .lines = lines};
        shown = ReadCatalogues(settings, sink, reading, &lines, nullptr);
        break;
    }
    }

    // The number of what would have been shown: entries, or disks. Where no
    // catalogue could be read there is none.
    if (settings.count && !counts_each && reading.any_read)
        output.buffer += fmt::format("{}\n", shown);
    FlushOutput(output);
    for (const Reading::Others& others : reading.others)
        fmt::print(stderr, "mirvel-find: {}: {} {} neither an entry nor a closing line (the first is line {})\n",
            others.catalogue, others.lines.count, others.lines.count == 1 ? "line is" : "lines are",
            others.lines.first);
    if (reading.unreadable || shower.failed)
        return StatusError;
    return shown > 0 ? StatusMatched : StatusNoMatch;
}

} // namespace

} // namespace mirvel

int main(int argc, char** argv)
{
    try {
        return mirvel::Run(argc, argv);
    } catch (const mirvel::FindFailure& failure) {
        fmt::print(stderr, "mirvel-find: {}\n", failure.message);
    } catch (const std::bad_alloc&) {
        fmt::print(stderr, "mirvel-find: out of memory\n");
    } catch (const std::exception& error) {
        fmt::print(stderr, "mirvel-find: {}\n", error.what());
    }
    return mirvel::StatusError;
}
