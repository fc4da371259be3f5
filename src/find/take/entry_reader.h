// The entry reader: the catalogue's lines as entries, closing lines and
// others, its runs learnt on a first pass where the query needs them, and
// on the pass that shows, every entry that meets the query handed to the
// sink with its line number, offset and run's date.
#pragma once

#include <cstdint>
#include <optional>

#include "find/match/line_scanner.h"
#include "find/match/matched_entry.h"
#include "find/match/query.h"
#include "find/match/run_follower.h"
#include "find/parallel/parallel_entries.h"
#include "find/read/catalogue_line.h"
#include "find/read/catalogue_reader.h"
#include "find/read/catalogue_runs.h"
#include "find/read/other_lines.h"
#include "find/take/run_dating.h"
#include "find/take/sink.h"

namespace mirvel {

// What the passes over each catalogue are asked, as the settings decide.
struct EntryPasses {
    const Query& query;
    bool learns_runs = false;      // runs are learnt on a first pass
    bool only_latest_runs = false; // entries of earlier runs are passed over
    bool run_dates = false;        // each entry carries its run's date
    // The run dates are all the runs give the answer: a regular file needs
    // no first pass (ReadEntriesDatingRuns).
    bool dates_alone = false;
};

// The first pass: where runs begin and end, and their dates; with
// latest_runs, which runs of a disk catalogued in parts count, on a pass
// of their own where a disk has two finished runs or more. A stream's
// lines are kept for the passes after it.
CatalogueRuns LearnRuns(CatalogueReader& reader, bool latest_runs);

// A pass over the catalogue's text, each line to visit. A regular file
// whose text ends before where it ended when it was measured was cut short
// or rewritten since: its answer would be a silent wrong count, so the
// query ends here (StopChangedCatalogue). False when the visitor had
// enough before the end: the rest was not read.
bool ScanCatalogueVisiting(
    CatalogueReader& reader, std::string_view literal, ScannedLines lines, const LineVisitor& visit);

template <typename Visit>
bool ScanCatalogue(CatalogueReader& reader, std::string_view literal, ScannedLines lines, Visit&& visit)
{
    return ScanCatalogueVisiting(reader, literal, lines, VisitorOf<ScannedLine>(visit));
}

// A later pass that finds another number of entry lines or closing lines
// than the first found reads another catalogue: the runs it learnt would
// not be this text's.
void CheckSameLines(
    const CatalogueReader& reader, const CatalogueRuns& runs, std::uint64_t entries, std::uint64_t closings);

// The one pass over a regular file where each entry carries its run's date
// and nothing else of the runs counts (see run_dating.h): every entry that
// meets the query goes to the sink, in catalogue order, once its run's date
// is known. A file found shorter than it was measured ends the query with
// status 2 (StopChangedCatalogue).
template <typename Sink>
void ReadEntriesDatingRuns(CatalogueReader& reader, const Query& query, Sink& sink, OtherLines& others)
{
    RunDating dating = StartRunDating(reader);
    LineScanner scanner = MakeLineScanner(RequiredLiteral(query), ScannedLines::Every);
    WordMarks marks;
    // The waiting entries go to the sink with their run's date; false once
    // it has enough.
    auto hand_waiting = [&](const CalendarDate& run_date) {
        for (const WaitingEntry& waiting : dating.waiting) {
            TakeEntry(sink,
                {.line = waiting.line,
                    .fields = waiting.fields,
                    .number = waiting.number,
                    .offset = waiting.offset,
                    .run_date = run_date});
            if (SinkHasEnough(sink)) {
                dating.waiting.clear();
                return false;
            }
        }
        dating.waiting.clear();
        return true;
    };
    auto visit = [&](const ScannedLine& line) {
        LineKind kind = line.too_long ? LineKind::Other : ClassifyCatalogueLine(line.bytes);
        if (kind == LineKind::Closing) {
            const CalendarDate run_date = CloseRun(dating, line.bytes);
            return dating.waiting.empty() || hand_waiting(run_date);
        }
        if (kind == LineKind::Other) {
            if (others.count++ == 0)
                others.first = line.number;
            return true;
        }
        // The entries still waiting were of a run that was stopped.
        if (BeginsRun(dating, line.bytes) && !dating.waiting.empty() && !hand_waiting({}))
            return false;
        if (!line.may_match)
            return true;
        EntryFields fields = ParseEntry(line.bytes);
        if (!EntryMatches(query, marks, line.bytes, fields))
            return true;
        if (dating.date) {
            TakeEntry(sink,
                {.line = line.bytes,
                    .fields = fields,
                    .number = line.number,
                    .offset = line.offset,
                    .run_date = *dating.date});
            return !SinkHasEnough(sink);
        }
        dating.waiting.push_back({.line = line.bytes, .fields = fields, .number = line.number, .offset = line.offset});
        if (dating.waiting.size() < MostWaitingEntries)
            return true;
        return hand_waiting(ReadRunDateAhead(dating, line.offset + line.bytes.size()));
    };
    ReadCatalogueText(reader, [&](const TextBlock& block) {
        if (!ScanBlock(scanner, block, visit))
            return false;
        if (block.end == BlockEnd::TextEnd) {
            if (block.next < reader.end)
                StopChangedCatalogue(reader);
            // An unfinished run has no date.
            return dating.waiting.empty() || hand_waiting({});
        }
        // The waiting entries' bytes go with this block: the rest of their
        // run is read ahead.
        return dating.waiting.empty() || hand_waiting(ReadRunDateAhead(dating, block.next));
    });
}

// The pass that shows: every entry that meets the query goes to the sink
// (TakeEntry), and the other lines are counted into others. With runs
// known, each entry carries its run's date where that is shown, and where
// only latest runs count the others are passed over. Once the sink has
// enough (SinkHasEnough), the rest of the text is left unread. A regular
// file found shorter than it was measured, or with another number of entry
// or closing lines than the first pass learnt, ends the query with status
// 2 (StopChangedCatalogue).
template <typename Sink>
void ReadEntries(
    CatalogueReader& reader, const EntryPasses& passes, const CatalogueRuns* runs, Sink& sink, OtherLines& others)
{
    if (runs == nullptr && passes.run_dates) {
        ReadEntriesDatingRuns(reader, passes.query, sink, others);
        return;
    }
    // A large catalogue without runs to follow may be read on several cores.
    if (runs == nullptr) {
        auto take = [&](const MatchedEntry& entry) {
            TakeEntry(sink, entry);
            return !SinkHasEnough(sink);
        };
        if (ReadEntriesInParallel(reader, passes.query, VisitorOf<MatchedEntry>(take), others))
            return;
    }
    std::optional<RunFollower> follower;
    if (runs != nullptr)
        follower = FollowRuns(*runs, reader, passes.run_dates);
    // Without runs, an entry that lacks the literal is nothing to this pass.
    ScannedLines lines = runs == nullptr ? ScannedLines::SkipEntriesWithoutLiteral : ScannedLines::Every;
    WordMarks marks;
    const bool whole = ScanCatalogue(reader, RequiredLiteral(passes.query), lines, [&](const ScannedLine& line) {
        LineKind kind = line.too_long ? LineKind::Other : ClassifyCatalogueLine(line.bytes);
        if (kind == LineKind::Closing) {
            if (follower)
                FollowClosingLine(*follower);
            return true;
        }
        if (kind == LineKind::Other) {
            if (others.count++ == 0)
                others.first = line.number;
            return true;
        }
        if (follower && !FollowEntry(*follower, line.bytes, EntryDisk(line.bytes), line.offset) &&
            passes.only_latest_runs)
            return true;
        if (!line.may_match)
            return true;
        EntryFields fields = ParseEntry(line.bytes);
        if (!EntryMatches(passes.query, marks, line.bytes, fields))
            return true;
        TakeEntry(sink,
            {.line = line.bytes,
                .fields = fields,
                .number = line.number,
                .offset = line.offset,
                .run_date = follower ? RunDateOfEntry(*follower) : CalendarDate {}});
        return !SinkHasEnough(sink);
    });
    // A pass left off early has not counted the lines it left.
    if (follower && whole)
        CheckSameLines(reader, *runs, follower->entries, follower->closings);
}

} // namespace mirvel
