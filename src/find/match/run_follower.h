// The pass that shows, following the runs that the first pass learnt:
// whether an entry stands in its disk's latest run, and its run's date.
// The date of a run is known only at its closing line, after its entries:
// a second reading of the text, ahead of the pass, learns it where one is
// asked for, and keeps only the runs between the one asked for and where
// it stands. So memory stays flat however many runs there are, and the
// reading ahead costs at most one more reading of the text.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "find/match/line_scanner.h"
#include "find/read/catalogue_reader.h"
#include "find/read/catalogue_runs.h"

namespace mirvel {

struct RunDates {
    CatalogueReader* reader = nullptr;
    LineScanner scanner;
    RunSplitter splitter;
    std::uint64_t at = 0; // where the reading ahead goes on
    bool ended = false;
    bool open = false; // the run begun last has not ended yet
    // The runs from first_kept on whose end is known, with their dates
    // (none for a stopped or unfinished run); those before wanted are not
    // kept.
    std::deque<CalendarDate> ended_runs;
    std::size_t first_kept = 0;
    std::size_t wanted = 0;
    std::string buffer;
};

// Reads the text of the last pass from its start.
RunDates StartRunDates(CatalogueReader& reader);

// The date of run (numbered from 0, as RunSplitter numbers them); runs are
// asked for in order. The pass asking has split the text up to resume_at
// as splitter says: where the reading ahead lags behind, it goes on from
// there instead of reading what lies between. None when the text holds no
// such run.
CalendarDate DateOfRun(RunDates& dates, std::size_t run, const RunSplitter& splitter, std::uint64_t resume_at);

struct RunFollower {
    const CatalogueRuns* runs = nullptr;
    RunSplitter splitter;
    std::uint64_t entries = 0;  // entry lines so far
    std::uint64_t closings = 0; // closing lines so far
    std::uint64_t line_end = 0; // where the entry followed last ends, before its line end
    // Of the run of the entry followed last:
    bool latest = false;
    unsigned disk = 0;
    std::uint64_t start = 0; // the entry lines before its first
    std::optional<CalendarDate> date;
    std::optional<RunDates> dates; // only where run dates are shown
};

RunFollower FollowRuns(const CatalogueRuns& runs, CatalogueReader& reader, bool dates_wanted);

// An entry line of the pass, which begins at offset; true when its run is
// its disk's latest.
bool FollowEntry(RunFollower& follower, std::string_view line, unsigned disk, std::uint64_t offset);
void FollowClosingLine(RunFollower& follower);

// The date of the run of the entry followed last; none where dates were
// not wanted.
CalendarDate RunDateOfEntry(RunFollower& follower);

} // namespace mirvel
