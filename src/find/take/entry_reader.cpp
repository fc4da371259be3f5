#include "find/take/entry_reader.h"

#include <fmt/format.h>
#include <optional>

#include "find/find_failure.h"

#include "find/match/line_scanner.h"
#include "find/match/run_follower.h"
#include "find/parallel/parallel_entries.h"
#include "find/read/catalogue_line.h"
#include "find/read/disk_parts.h"

namespace {

// A pass over the catalogue's text. A regular file whose text ends before
// where it ended when it was measured was cut short or rewritten since:
// its answer would be a silent wrong count, so the query ends here.
void ScanCatalogue(CatalogueReader& reader, std::string_view literal, ScannedLines lines, const LineVisitor& visit)
{
    LineScanner scanner = MakeLineScanner(literal, lines);
    std::uint64_t text_end = reader.end;
    ReadCatalogueText(reader, [&](const TextBlock& block) {
        if (block.end == BlockEnd::TextEnd)
            text_end = block.next;
        ScanBlock(scanner, block, visit);
    });
    if (reader.regular && text_end < reader.end)
        StopChangedCatalogue(reader);
}

// A later pass that finds another number of entry lines or closing lines
// than the first found reads another catalogue: the runs it learnt would
// not be this text's.
void CheckSameLines(
    const CatalogueReader& reader, const CatalogueRuns& runs, std::uint64_t entries, std::uint64_t closings)
{
    if (entries != runs.entries || closings != runs.closings)
        StopChangedCatalogue(reader);
}

// A disk catalogued in parts: which of its finished runs count.
void LearnParts(CatalogueReader& reader, CatalogueRuns& runs)
{
    PartsLearner learner = StartLearningParts(runs);
    ScanCatalogue(reader, {}, ScannedLines::Every, [&](const ScannedLine& line) {
        LineKind kind = line.too_long ? LineKind::Other : ClassifyCatalogueLine(line.bytes);
        if (kind == LineKind::Entry)
            LearnPartsEntry(learner, line.bytes, EntryDisk(line.bytes));
        else if (kind == LineKind::Closing)
            LearnPartsClosingLine(learner);
    });
    FinishLearningParts(learner);
    CheckSameLines(reader, runs, learner.entries, learner.closings);
}

} // namespace

void StopChangedCatalogue(const CatalogueReader& reader)
{
    StopFind(fmt::format("{}: changed while it was read", reader.name));
}

bool ShowsRunDates(const FindSettings& settings) { return !settings.count && settings.format != OutputFormat::Table; }

bool NeedsRuns(const FindSettings& settings)
{
    return settings.latest || settings.mode != FindMode::Entries || ShowsRunDates(settings);
}

bool NeedsLatestRuns(const FindSettings& settings) { return settings.latest || settings.mode == FindMode::Disks; }

CatalogueRuns LearnRuns(CatalogueReader& reader, bool latest_runs)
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
    CatalogueRuns runs = FinishLearning(learner);
    if (latest_runs && MayHoldParts(runs))
        LearnParts(reader, runs);
    return runs;
}

void ReadEntries(CatalogueReader& reader, const FindSettings& settings, const CatalogueRuns* runs,
    const EntryTaker& take, OtherLines& others)
{
    // A large catalogue without runs to follow may be read on several cores.
    if (runs == nullptr && ReadEntriesInParallel(reader, settings.query, take, others))
        return;
    const bool only_latest_runs = NeedsLatestRuns(settings);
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
        take({.line = line.bytes,
            .fields = fields,
            .number = line.number,
            .offset = line.offset,
            .run_date = follower ? RunDateOfEntry(*follower) : CalendarDate {}});
    });
    if (follower)
        CheckSameLines(reader, *runs, follower->entries, follower->closings);
}
