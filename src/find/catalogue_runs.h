// Runs in a catalogue. A closing line ends the entries since the one
// before it; among them, stopped runs (a failure, a break, a signal) left
// no closing line of their own, and the next run's entries follow theirs.
// All entries of one run carry one disk number, and a re-scan of a disk
// starts with the same first entry, the directory's order being the same:
// so a new run begins at an entry whose disk differs from the entry before
// it, and at an entry whose line is, byte for byte, its run's first line.
// Only the last run before a closing line is finished by it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/calendar_date.h"

// Follows the entries one by one and numbers their runs from 0.
struct RunSplitter {
    bool run_open = false; // an entry since the last closing line
    unsigned previous_disk = 0;
    std::string first_line; // of the run open now
    std::size_t runs = 0;   // how many have begun
};

// The run that an entry belongs to.
std::size_t RunOfEntry(RunSplitter& splitter, std::string_view line, unsigned disk);

// A closing line: the next entry begins a new run.
void EndRuns(RunSplitter& splitter);

// Eight bytes a run: a catalogue of runs of one entry each stays small.
struct RunRecord {
    std::uint32_t disk : 24 = 0;    // five digits at most
    std::uint32_t finished : 1 = 0; // ended by its closing line
    std::uint16_t year = 0;         // with month and day the run's date; year 0: none
    std::uint8_t month = 0;
    std::uint8_t day = 0;
};
static_assert(sizeof(RunRecord) == 8);

struct DiskRuns {
    std::size_t runs = 0;   // stopped ones included
    std::size_t latest = 0; // its last finished run, else its last run
};

// What a first pass over the catalogue learns.
struct CatalogueRuns {
    std::size_t entries = 0; // entry lines, in every run
    std::vector<RunRecord> runs;
    std::unordered_map<unsigned, DiskRuns> disks;
};

struct RunLearner {
    RunSplitter splitter;
    CatalogueRuns learnt;
    std::size_t first_unclosed = 0; // the first run since the last closing line
};

void LearnEntry(RunLearner& learner, std::string_view line, unsigned disk);
void LearnClosingLine(RunLearner& learner, const CalendarDate& date);
// The runs, with each disk's count and latest run.
CatalogueRuns FinishLearning(RunLearner& learner);

bool IsLatestRun(const CatalogueRuns& runs, std::size_t run);
// The date of a finished run whose date exists; none otherwise.
CalendarDate RunDate(const CatalogueRuns& runs, std::size_t run);
