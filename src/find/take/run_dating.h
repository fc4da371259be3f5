// Each entry's run date on a pass that learns nothing beforehand: where the
// date is all that the runs give the answer (the formats for scripts,
// without --latest), a regular file is read once. A run's date is known
// only at its closing line, after its entries, so the entries of the run
// open now that meet the query wait for it, as views into the block read
// now: at most MostWaitingEntries of them, and never past that block's
// end. Where they would wait longer, the rest of their run is read ahead
// for its date instead. So memory stays flat, however long a run is, and
// a catalogue of short runs is read once, not three times.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "find/match/run_follower.h"
#include "find/read/catalogue_line.h"
#include "find/read/catalogue_reader.h"
#include "find/read/catalogue_runs.h"
#include "text/calendar_date.h"

namespace mirvel {

// An entry that met the query, waiting for its run's date.
struct WaitingEntry {
    std::string_view line;
    EntryFields fields;
    std::uint64_t number = 0;
    std::uint64_t offset = 0;
};

// A run with more matching entries than this is read ahead for its date.
inline constexpr std::size_t MostWaitingEntries = 1024;

struct RunDating {
    RunSplitter splitter;
    std::optional<CalendarDate> date;  // of the run open now, once read ahead
    std::vector<WaitingEntry> waiting; // of the run open now
    RunDates ahead;
};

RunDating StartRunDating(CatalogueReader& reader);

// An entry line: true when it begins a run, so that the entries still
// waiting were of a stopped run, which has no date.
bool BeginsRun(RunDating& dating, std::string_view line);

// A closing line: the date it gives the run open now (none where its day
// does not exist); the next entry begins a new run.
CalendarDate CloseRun(RunDating& dating, std::string_view closing_line);

// The date of the run open now, read ahead from resume_at, where the pass
// has followed the runs up to.
CalendarDate ReadRunDateAhead(RunDating& dating, std::uint64_t resume_at);

} // namespace mirvel
