// The entry reader: the catalogue's lines as entries, closing lines and
// others, its runs learnt on a first pass where the query needs them, and
// on the pass that shows, every entry that meets the query handed to the
// sink with its line number, offset and run's date.
#pragma once

#include <cstdint>
#include <functional>

#include "find/find_settings.h"
#include "find/match/matched_entry.h"
#include "find/read/catalogue_reader.h"
#include "find/read/catalogue_runs.h"

// Lines that are neither entries nor closing lines: said once, at the end.
struct OtherLines {
    std::uint64_t count = 0;
    std::uint64_t first = 0; // the line number of the first
};

// The formats for scripts show each entry's run date; the table and
// --count do not.
bool ShowsRunDates(const FindSettings& settings);

// Runs are learnt first where the answer depends on them: the latest runs,
// the disks' runs, or the run dates that the formats for scripts show.
bool NeedsRuns(const FindSettings& settings);

// Only the latest runs of each disk count: --latest, and --disks.
bool NeedsLatestRuns(const FindSettings& settings);

// The first pass: where runs begin and end, and their dates; with
// latest_runs, which runs of a disk catalogued in parts count, on a pass
// of their own where a disk has two finished runs or more. A stream's
// lines are kept for the passes after it.
CatalogueRuns LearnRuns(CatalogueReader& reader, bool latest_runs);

// Ends the query: the catalogue is no longer what an earlier pass read.
[[noreturn]] void StopChangedCatalogue(const CatalogueReader& reader);

using EntryTaker = std::function<void(const MatchedEntry& entry)>;

// The pass that shows: every entry that meets the query goes to take, and
// the other lines are counted into others. With runs known, each entry
// carries its run's date where that is shown, and where only latest runs
// count the others are passed over. A regular file found shorter than it
// was measured, or with another number of entry or closing lines than the
// first pass learnt, ends the query with status 2 (StopChangedCatalogue).
void ReadEntries(CatalogueReader& reader, const FindSettings& settings, const CatalogueRuns* runs,
    const EntryTaker& take, OtherLines& others);
