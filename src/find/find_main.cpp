// mirvel-find: asks a mirvel catalogue which disk holds a text. The bytes
// flow one way: the catalogue reader, the line scanner, the entry reader
// (kinds, fields, runs), the query, one sink for the mode and one printer
// for the format, each chosen here once.
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <new>
#include <optional>

#include "find/catalogue_line.h"
#include "find/catalogue_reader.h"
#include "find/catalogue_runs.h"
#include "find/disks_sink.h"
#include "find/duplicates_sink.h"
#include "find/entries_sink.h"
#include "find/find_failure.h"
#include "find/find_settings.h"
#include "find/line_scanner.h"

namespace {

constexpr int StatusMatched = 0;
constexpr int StatusNoMatch = 1;
constexpr int StatusError = 2;

// Lines that are neither entries nor closing lines: said once, at the end.
struct OtherLines {
    std::uint64_t count = 0;
    std::uint64_t first = 0;
};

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
// With runs known, each entry carries its run, and where only latest runs
// count the others are passed over.
template <typename Sink>
void ReadEntries(
    CatalogueReader& reader, const FindSettings& settings, const CatalogueRuns* runs, Sink& sink, OtherLines& others)
{
    const bool only_latest_runs = settings.latest || settings.mode == FindMode::Disks;
    RunSplitter splitter;
    // Without runs, an entry that lacks the literal is nothing to this pass.
    ScannedLines lines = runs == nullptr ? ScannedLines::SkipEntriesWithoutLiteral : ScannedLines::Every;
    ScanCatalogue(reader, RequiredLiteral(settings.query), lines, [&](const ScannedLine& line) {
        LineKind kind = line.too_long ? LineKind::Other : ClassifyCatalogueLine(line.bytes);
        if (kind == LineKind::Closing) {
            EndRuns(splitter);
            return;
        }
        if (kind == LineKind::Other) {
            if (others.count++ == 0)
                others.first = line.number;
            return;
        }
        std::size_t run = 0;
        if (runs != nullptr) {
            run = RunOfEntry(splitter, line.bytes, EntryDisk(line.bytes));
            if (only_latest_runs && !IsLatestRun(*runs, run))
                return;
        }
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
                .run = run,
                .run_date = runs != nullptr ? RunDate(*runs, run) : CalendarDate {}});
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

int Run(int argc, char** argv)
{
    CommandLine command_line = ReadCommandLine(argc, argv);
    Output output = StandardOutput();
    if (!command_line.text_to_print.empty()) {
        output.buffer = command_line.text_to_print;
        FlushOutput(output);
        return StatusMatched;
    }
    const FindSettings& settings = command_line.settings;
    // Runs are learnt first where the answer depends on them: the latest
    // runs, the disks' runs, or the run dates that the formats for scripts
    // show.
    const bool needs_runs = settings.latest || settings.mode != FindMode::Entries ||
        (!settings.count && settings.format != OutputFormat::Table);
    CatalogueReader reader = OpenCatalogue(settings.catalogue, needs_runs);
    std::optional<CatalogueRuns> runs;
    if (needs_runs)
        runs = LearnRuns(reader);
    const CatalogueRuns* known_runs = runs ? &*runs : nullptr;

    if (ColourWanted(settings))
        output.coloured = &settings.query;
    Printer printer = settings.count ? CountingPrinter() : PrinterFor(settings.format);
    OtherLines others;
    std::size_t shown = 0;
    switch (settings.mode) {
    case FindMode::Entries: {
        EntriesSink sink {.output = output, .printer = printer};
        ReadEntries(reader, settings, known_runs, sink, others);
        shown = FinishEntries(sink);
        break;
    }
    case FindMode::Disks: {
        DisksSink sink;
        ReadEntries(reader, settings, known_runs, sink, others);
        shown = FinishDisks(sink, *runs, output, printer);
        break;
    }
    case FindMode::Duplicates: {
        DuplicatesSink sink = MakeDuplicatesSink(runs->entries);
        ReadEntries(reader, settings, known_runs, sink, others);
        shown = FinishDuplicates(
            sink, known_runs, [&](std::uint64_t offset, std::string& buffer) { return LineAt(reader, offset, buffer); },
            output, printer);
        break;
    }
    }
    // The number of what would have been shown: entries, or disks.
    if (settings.count)
        output.buffer += fmt::format("{}\n", shown);
    FlushOutput(output);
    if (others.count > 0)
        fmt::print(stderr, "mirvel-find: {}: {} {} neither an entry nor a closing line (the first is line {})\n",
            reader.name, others.count, others.count == 1 ? "line is" : "lines are", others.first);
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
