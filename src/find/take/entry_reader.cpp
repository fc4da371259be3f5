/*
 * Passes a catalogue's lines to a visitor and learns from them which runs its disks have.
 * LearnRuns reads the text once; where the latest runs are asked for and the result may hold disks
 * catalogued in parts, LearnParts reads it again to settle which runs count. The two passes must
 * agree on their numbers of entries and closing lines, or the query stops.
 */
#include "find/take/entry_reader.h"

#include <fmt/format.h>

#include "find/read/disk_parts.h"
#include "find/read/find_failure.h"

namespace mirvel {

namespace {

// A disk catalogued in parts: which of its finished runs count.
void LearnParts(CatalogueReader& reader, CatalogueRuns& runs)
{
    PartsLearner learner = StartLearningParts(runs);
    ScanCatalogue(reader, {}, ScannedLines::Every, [&](const ScannedLine& line) {
        // A line that is too long counts as Other in both passes, so that their counts can agree.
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

bool ScanCatalogueVisiting(
    CatalogueReader& reader, std::string_view literal, ScannedLines lines, const LineVisitor& visit)
{
    LineScanner scanner = MakeLineScanner(literal, lines);
    // Starts at reader.end so that the test below stays false unless a block marked the end of the
    // text.
    std::uint64_t text_end = reader.end;
    const bool whole = ReadCatalogueText(reader, [&](const TextBlock& block) {
        if (block.end == BlockEnd::TextEnd)
            text_end = block.next;
        return ScanBlockVisiting(scanner, block, visit);
    });
    // A regular file whose text ended before reader.end became shorter during the pass.
    if (whole && reader.regular && text_end < reader.end)
        StopChangedCatalogue(reader);
    return whole;
}

void CheckSameLines(
    const CatalogueReader& reader, const CatalogueRuns& runs, std::uint64_t entries, std::uint64_t closings)
{
    if (entries != runs.entries || closings != runs.closings)
        StopChangedCatalogue(reader);
}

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

} // namespace mirvel
