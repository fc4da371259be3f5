/*
 * Numbers the runs of a catalogue while its lines are read in order, then picks the latest run of
 * each disk. Entries and closing lines must reach the RunLearner in file order, since each
 * decision rests on the line before. FinishLearning comes last and moves the result out, which
 * leaves the learner spent. A run's number is its index in the vector of runs, so a fresh
 * RunSplitter fed the same lines gives the same numbers.
 */
#include "find/catalogue_runs.h"

std::size_t RunOfEntry(RunSplitter& splitter, std::string_view line, unsigned disk)
{
    if (!splitter.run_open || disk != splitter.previous_disk || line == splitter.first_line) {
        splitter.run_open = true;
        splitter.first_line.assign(line);
        ++splitter.runs;
    }
    splitter.previous_disk = disk;
    return splitter.runs - 1;
}

void EndRuns(RunSplitter& splitter) { splitter.run_open = false; }

void LearnEntry(RunLearner& learner, std::string_view line, unsigned disk)
{
    ++learner.learnt.entries;
    std::size_t run = RunOfEntry(learner.splitter, line, disk);
    // Numbers rise by one, so this one equals the size only when the entry has just begun a run.
    if (run == learner.learnt.runs.size())
        learner.learnt.runs.push_back({.disk = disk & 0xFFFFFFu});
}

void LearnClosingLine(RunLearner& learner, const CalendarDate& date)
{
    std::vector<RunRecord>& runs = learner.learnt.runs;
    // The runs before the last since the previous closing line were stopped.
    if (learner.splitter.run_open && runs.size() > learner.first_unclosed) {
        RunRecord& last = runs.back();
        last.finished = 1;
        // A date that does not exist leaves year 0, yet the run counts as finished.
        if (IsRealDate(date)) {
            last.year = static_cast<std::uint16_t>(date.year);
            last.month = static_cast<std::uint8_t>(date.month);
            last.day = static_cast<std::uint8_t>(date.day);
        }
    }
    EndRuns(learner.splitter);
    learner.first_unclosed = runs.size();
}

CatalogueRuns FinishLearning(RunLearner& learner)
{
    CatalogueRuns& learnt = learner.learnt;
    std::unordered_map<unsigned, bool> has_finished;
    for (std::size_t run = 0; run < learnt.runs.size(); ++run) {
        const RunRecord& record = learnt.runs[run];
        DiskRuns& disk = learnt.disks[record.disk];
        ++disk.runs;
        // For one disk, finished then stopped keeps latest at the first; stopped then stopped
        // moves it to the second.
        bool& finished_seen = has_finished[record.disk];
        // A re-scan stopped half way never hides the whole run before it.
        if (record.finished || !finished_seen)
            disk.latest = run;
        finished_seen = finished_seen || record.finished;
    }
    return std::move(learnt);
}

bool IsLatestRun(const CatalogueRuns& runs, std::size_t run)
{
    auto disk = runs.disks.find(runs.runs[run].disk);
    return disk != runs.disks.end() && disk->second.latest == run;
}

CalendarDate RunDate(const CatalogueRuns& runs, std::size_t run)
{
    const RunRecord& record = runs.runs[run];
    return {record.year, record.month, record.day, 0};
}
