// mirvel-find: asks a mirvel catalogue which disk holds a text. The bytes
// flow one way: the catalogue reader, the line scanner, the entry reader
// (kinds, fields, runs), the query, one sink for the mode and one printer
// for the format, each chosen here once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "find/catalogue_line.h"
#include "find/catalogue_reader.h"
#include "find/catalogue_runs.h"
#include "find/disks_sink.h"
#include "find/duplicates_sink.h"
#include "find/entries_sink.h"
#include "find/find_failure.h"
#include "find/find_settings.h"
#include "find/line_scanner.h"
#include "find/run_follower.h"

namespace {

constexpr int StatusMatched = 0;
constexpr int StatusNoMatch = 1;
constexpr int StatusError = 2;

// Lines that are neither entries nor closing lines: said once, at the end.
struct OtherLines {
    std::uint64_t count = 0;
    std::uint64_t first = 0;
};

// The formats for scripts show each entry's run date; the table and
// --count do not.
bool ShowsRunDates(const FindSettings& settings) { return !settings.count && settings.format != OutputFormat::Table; }

void ScanCatalogue(CatalogueReader& reader, std::string_view literal, ScannedLines lines, const LineVisitor& visit)
{
    LineScanner scanner = MakeLineScanner(literal, lines);
    ReadCatalogueText(
        reader, [&](std::string_view block, std::uint64_t offset) { ScanBlock(scanner, block, offset, visit); });
    FinishScan(scanner, visit);
}

// The first pass: where runs begin and end, and their dates. A stream's
// lines are kept for the pass that shows.
CatalogueRuns LearnRuns(CatalogueReader& reader)
{
    RunLearner learner;
    ScanCatalogue(reader, {}, ScannedLines::Every, [&](const ScannedLine& line) {
        KeepLine(reader, line.bytes);
        LineKind kind = line.too_long ? LineKind::Other : ClassifyCatalogueLine(line.bytes);
        if (kind == LineKind::Entry)
            LearnEntry(learner, line.bytes, EntryDisk(line.bytes));
        else if (kind == LineKind::Closing)
            LearnClosingLine(learner, ClosingLineDate(line.bytes));
    });
    return FinishLearning(learner);
}

// The pass that shows: every entry that meets the query goes to the sink.
// With runs known, each entry carries its run's date where that is shown,
// and where only latest runs count the others are passed over.
template <typename Sink>
void ReadEntries(
    CatalogueReader& reader, const FindSettings& settings, const CatalogueRuns* runs, Sink& sink, OtherLines& others)
{
    const bool only_latest_runs = settings.latest || settings.mode == FindMode::Disks;
    std::optional<RunFollower> follower;
    if (runs != nullptr)
        follower = FollowRuns(*runs, reader, ShowsRunDates(settings));
    // Without runs, an entry that lacks the literal is nothing to this pass.
    ScannedLines lines = runs == nullptr ? ScannedLines::SkipEntriesWithoutLiteral : ScannedLines::Every;
    ScanCatalogue(reader, RequiredLiteral(settings.query), lines, [&](const ScannedLine& line) {
        LineKind kind = line.too_long ? LineKind::Other : ClassifyCatalogueLine(line.bytes);
        if (kind == LineKind::Closing) {
            if (follower)
                FollowClosingLine(*follower);
            return;
        }
        if (kind == LineKind::Other) {
            if (others.count++ == 0)
                others.first = line.number;
            return;
        }
        if (follower && !FollowEntry(*follower, line.bytes, EntryDisk(line.bytes), line.offset) && only_latest_runs)
            return;
        if (!line.may_match)
            return;
        EntryFields fields = ParseEntry(line.bytes);
        if (!EntryMatches(settings.query, line.bytes, fields))
            return;
        TakeEntry(sink,
            {.line = line.bytes,
                .fields = fields,
                .number = line.number,
                .offset = line.offset,
                .run_date = follower ? RunDateOfEntry(*follower) : CalendarDate {}});
    });
}

bool ColourWanted(const FindSettings& settings)
{
    if (settings.count || settings.format != OutputFormat::Table)
        return false;
    switch (settings.color) {
    case ColorWhen::Never: return false;
    case ColorWhen::Always: return true;
    case ColorWhen::Auto: break;
    }
    const char* no_color = std::getenv("NO_COLOR");
    return IsTerminal(1) && (no_color == nullptr || *no_color == '\0');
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

// Each catalogue in turn: opened, its runs learnt where the query needs
// them, and its entries read into sink between begin(name, runs) and
// end(runs), the mode's own steps. One that cannot be opened or read is
// named on standard error at once, and drop() takes back what it gave the
// sink; the others still answer. Where kept is given, it receives the
// reader of every catalogue that began (closed where it failed), in turn;
// otherwise each is closed once it is read.
template <typename Sink, typename Begin, typename End, typename Drop>
void ReadCatalogues(const FindSettings& settings, bool needs_runs, Sink& sink, Reading& reading,
    std::vector<CatalogueReader>* kept, Begin begin, End end, Drop drop)
{
    for (const CatalogueSource& source : settings.catalogues) {
        CatalogueReader reader;
        OtherLines others;
        bool begun = false;
        try {
            if (!source.problem.empty())
                StopReadingCatalogue(source.problem);
            reader = OpenCatalogue(source.path, needs_runs);
            std::optional<CatalogueRuns> runs;
            if (needs_runs)
                runs = LearnRuns(reader);
            const CatalogueRuns* known_runs = runs ? &*runs : nullptr;
            begin(source.given, known_runs);
            begun = true;
            ReadEntries(reader, settings, known_runs, sink, others);
            end(known_runs);
            reading.any_read = true;
            if (others.count > 0)
                reading.others.push_back({reader.name, others});
        } catch (const FindFailure& failure) {
            if (!failure.catalogue_unreadable)
                throw;
            fmt::print(stderr, "mirvel-find: {}\n", failure.message);
            reading.unreadable = true;
            CloseCatalogue(reader);
            if (begun)
                drop();
        }
        if (kept != nullptr && begun)
            kept->push_back(std::move(reader));
        else
            CloseCatalogue(reader);
    }
}

// The lines of duplicates are read back from the catalogues they stand in,
// each through its blocks held for reading back. Only the catalogues used
// most lately keep theirs, so that memory does not grow with the number of
// catalogues.
struct ReadBack {
    std::vector<CatalogueReader>& readers;
    std::vector<std::size_t> holding = {}; // the catalogues holding blocks, the one used last at the end
};

constexpr std::size_t CataloguesHoldingLines = 8;

std::string_view LineBack(ReadBack& read_back, std::size_t catalogue, std::uint64_t offset, std::string& buffer)
{
    std::vector<std::size_t>& holding = read_back.holding;
    if (holding.empty() || holding.back() != catalogue) {
        std::erase(holding, catalogue);
        holding.push_back(catalogue);
        if (holding.size() > CataloguesHoldingLines) {
            LetHeldLinesGo(read_back.readers[holding.front()]);
            holding.erase(holding.begin());
        }
    }
    return LineAt(read_back.readers[catalogue], offset, buffer);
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
    // Runs are learnt first where the answer depends on them: the latest
    // runs, the disks' runs, or the run dates that the formats for scripts
    // show.
    const bool needs_runs = settings.latest || settings.mode != FindMode::Entries || ShowsRunDates(settings);
    // With one catalogue, the answers do not name it, as grep names no file.
    if (settings.catalogues.size() > 1) {
        for (const CatalogueSource& source : settings.catalogues)
            output.catalogue_width = std::max(output.catalogue_width, CatalogueColumnWidth(source.given));
    }

    if (ColourWanted(settings))
        output.coloured = &settings.query;
    Printer printer = settings.count ? CountingPrinter() : PrinterFor(settings.format);
    Reading reading;
    std::size_t shown = 0;
    auto nothing_to_drop = [] {};
    switch (settings.mode) {
    case FindMode::Entries: {
        // What one catalogue showed before it failed stays shown.
        EntriesSink sink {.output = output, .printer = printer, .catalogue = {}};
        ReadCatalogues(
            settings, needs_runs, sink, reading, nullptr,
            [&](std::string_view name, const CatalogueRuns*) { sink.catalogue = name; }, [](const CatalogueRuns*) {},
            nothing_to_drop);
        shown = FinishEntries(sink);
        break;
    }
    case FindMode::Disks: {
        DisksSink sink;
        std::string_view catalogue;
        ReadCatalogues(
            settings, needs_runs, sink, reading, nullptr,
            [&](std::string_view name, const CatalogueRuns*) { catalogue = name; },
            [&](const CatalogueRuns* runs) { ShowDisks(sink, *runs, catalogue, output, printer); },
            [&] { sink.rows.clear(); });
        shown = FinishDisks(sink);
        break;
    }
    case FindMode::Duplicates: {
        // The groups span the catalogues: each is read back at the end.
        DuplicatesSink sink;
        std::vector<CatalogueReader> readers;
        AllowOpenCatalogues(settings.catalogues.size());
        ReadCatalogues(
            settings, needs_runs, sink, reading, &readers,
            [&](std::string_view name, const CatalogueRuns* runs) { BeginCatalogue(sink, name, runs->entries); },
            [](const CatalogueRuns*) {}, [&] { DropCatalogue(sink); });
        ReadBack read_back {.readers = readers};
        shown = FinishDuplicates(
            sink,
            [&](std::size_t catalogue, std::uint64_t offset, std::string& buffer) {
                return LineBack(read_back, catalogue, offset, buffer);
            },
            output, printer);
        break;
    }
    }
    // The number of what would have been shown: entries, or disks. Where no
    // catalogue could be read there is none.
    if (settings.count && reading.any_read)
        output.buffer += fmt::format("{}\n", shown);
    FlushOutput(output);
    for (const Reading::Others& others : reading.others)
        fmt::print(stderr, "mirvel-find: {}: {} {} neither an entry nor a closing line (the first is line {})\n",
            others.catalogue, others.lines.count, others.lines.count == 1 ? "line is" : "lines are",
            others.lines.first);
    if (reading.unreadable)
        return StatusError;
    return shown > 0 ? StatusMatched : StatusNoMatch;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const FindFailure& failure) {
        fmt::print(stderr, "mirvel-find: {}\n", failure.message);
    } catch (const std::bad_alloc&) {
        fmt::print(stderr, "mirvel-find: out of memory\n");
    } catch (const std::exception& error) {
        fmt::print(stderr, "mirvel-find: {}\n", error.what());
    }
    return StatusError;
}
