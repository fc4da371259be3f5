// Runs in a catalogue. A closing line ends the entries since the one
// before it; among them, stopped runs (a failure, a break, a signal) left
// no closing line of their own, and the next run's entries follow theirs.
// All entries of one run carry one disk number, and a re-scan of a disk
// starts with the same first entry, the directory's order being the same:
// so a new run begins at an entry whose disk differs from the entry before
// it, and at an entry whose line is, byte for byte, its run's first line.
// Only the last run before a closing line is finished by it.
//
// What a query keeps of the runs is a few values for each disk number,
// however many runs the catalogue holds: a disk's latest run is known by
// where it begins (the number of entry lines before it), which a later
// pass counts again; a disk catalogued in parts by where each part begins. A catalogue rewritten between the passes
// then only gives other answers, never a look outside what was learnt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/calendar_date.h"

namespace mirvel {

// Follows the entries one by one and numbers their runs from 0.
struct RunSplitter {
    bool run_open = false; // an entry since the last closing line
    unsigned previous_disk = 0;
    std::string first_line; // of the run open now
    std::size_t runs = 0;   // how many have begun
};

void BeginRun(RunSplitter& splitter, std::string_view line);

// The run that an entry belongs to; inline, as every pass asks it of every
// entry.
inline std::size_t RunOfEntry(RunSplitter& splitter, std::string_view line, unsigned disk)
{
    if (!splitter.run_open || disk != splitter.previous_disk || line == splitter.first_line)
        BeginRun(splitter, line);
    splitter.previous_disk = disk;
    return splitter.runs - 1;
}

// A closing line: the next entry begins a new run.
void EndRuns(RunSplitter& splitter);

struct DiskRuns {
    std::size_t runs = 0;           // stopped ones included
    std::uint64_t latest_start = 0; // its latest run: the entry lines before its first
    CalendarDate latest_date;       // none for a stopped or unfinished run
    bool finished_seen = false;     // one of its runs was ended by its closing line
    std::size_t finished = 0;       // runs ended by their closing line
    // A disk with two finished runs or more: where each of its latest runs
    // begins, its parts and its latest run, in order (see disk_parts.h).
    // Empty otherwise: its latest run alone counts.
    std::vector<std::uint64_t> part_starts;
};

// What a first pass over the catalogue learns.
struct CatalogueRuns {
    std::uint64_t entries = 0;  // entry lines, in every run
    std::uint64_t closings = 0; // closing lines
    std::unordered_map<unsigned, DiskRuns> disks;
};

struct RunLearner {
    RunSplitter splitter;
    CatalogueRuns learnt;
    // The run begun last, while its end is not known.
    bool open = false;
    unsigned open_disk = 0;
    std::uint64_t open_start = 0;
};

void LearnEntry(RunLearner& learner, std::string_view line, unsigned disk);
void LearnClosingLine(RunLearner& learner, const CalendarDate& date);
// Each disk's count of runs and its latest run.
CatalogueRuns FinishLearning(RunLearner& learner);

// True when the run that begins after start entry lines is one of its
// disk's latest runs; false for a disk the first pass did not see.
bool IsLatestRun(const CatalogueRuns& runs, unsigned disk, std::uint64_t start);

} // namespace mirvel
