#include "find/read/catalogue_runs.h"

#include <algorithm>

namespace mirvel {

namespace {

// A run whose end is known: stopped (neither finished nor dated), finished
// by its closing line, or left unfinished at the end of the text.
void TakeRun(CatalogueRuns& learnt, unsigned disk, std::uint64_t start, bool finished, const CalendarDate& date)
{
    DiskRuns& runs = learnt.disks[disk];
    ++runs.runs;
    // A re-scan stopped half way never hides the whole run before it.
    if (finished || !runs.finished_seen) {
        runs.latest_start = start;
        runs.latest_date = finished && IsRealDate(date) ? date : CalendarDate {};
    }
    runs.finished_seen = runs.finished_seen || finished;
    runs.finished += finished ? 1 : 0;
}

} // namespace

void BeginRun(RunSplitter& splitter, std::string_view line)
{
    splitter.run_open = true;
    splitter.first_line.assign(line);
    ++splitter.runs;
}

void EndRuns(RunSplitter& splitter) { splitter.run_open = false; }

void LearnEntry(RunLearner& learner, std::string_view line, unsigned disk)
{
    std::uint64_t entry = learner.learnt.entries++;
    std::size_t begun = learner.splitter.runs;
    RunOfEntry(learner.splitter, line, disk);
    if (learner.splitter.runs == begun)
        return;
    // The run before, still open, was stopped.
    if (learner.open)
        TakeRun(learner.learnt, learner.open_disk, learner.open_start, false, {});
    learner.open = true;
    learner.open_disk = disk;
    learner.open_start = entry;
}

void LearnClosingLine(RunLearner& learner, const CalendarDate& date)
{
    // The runs before the last since the previous closing line were stopped.
    if (learner.open)
        TakeRun(learner.learnt, learner.open_disk, learner.open_start, true, date);
    learner.open = false;
    ++learner.learnt.closings;
    EndRuns(learner.splitter);
}

CatalogueRuns FinishLearning(RunLearner& learner)
{
    if (learner.open)
        TakeRun(learner.learnt, learner.open_disk, learner.open_start, false, {});
    learner.open = false;
    return std::move(learner.learnt);
}

bool IsLatestRun(const CatalogueRuns& runs, unsigned disk, std::uint64_t start)
{
    auto found = runs.disks.find(disk);
    if (found == runs.disks.end())
        return false;
    const std::vector<std::uint64_t>& parts = found->second.part_starts;
    if (!parts.empty())
        return std::binary_search(parts.begin(), parts.end(), start);
    return found->second.latest_start == start;
}

} // namespace mirvel
