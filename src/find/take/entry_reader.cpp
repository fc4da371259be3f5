#include "find/take/entry_reader.h"

#include <optional>

#include "find/match/line_scanner.h"
#include "find/match/run_follower.h"
#include "find/read/catalogue_line.h"

namespace {

void ScanCatalogue(CatalogueReader& reader, std::string_view literal, ScannedLines lines, const LineVisitor& visit)
{
    LineScanner scanner = MakeLineScanner(literal, lines);
    ReadCatalogueText(reader, [&](const TextBlock& block) { ScanBlock(scanner, block, visit); });
}

} // namespace

bool ShowsRunDates(const FindSettings& settings) { return !settings.count && settings.format != OutputFormat::Table; }

bool NeedsRuns(const FindSettings& settings)
{
    return settings.latest || settings.mode != FindMode::Entries || ShowsRunDates(settings);
}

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

void ReadEntries(CatalogueReader& reader, const FindSettings& settings, const CatalogueRuns* runs,
    const EntryTaker& take, OtherLines& others)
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
        take({.line = line.bytes,
            .fields = fields,
            .number = line.number,
            .offset = line.offset,
            .run_date = follower ? RunDateOfEntry(*follower) : CalendarDate {}});
    });
}
