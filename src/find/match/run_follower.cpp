#include "find/match/run_follower.h"

#include "find/read/catalogue_line.h"

namespace mirvel {

namespace {

// What the reading ahead reads at a time: runs are mostly short, and it
// stops where the run asked for has ended.
constexpr std::size_t AheadBlockSize = 1 << 16;

void EndRun(RunDates& dates, const CalendarDate& date)
{
    std::size_t run = dates.first_kept + dates.ended_runs.size();
    if (run < dates.wanted && dates.ended_runs.empty())
        ++dates.first_kept;
    else
        dates.ended_runs.push_back(date);
}

void ReadAhead(RunDates& dates, const ScannedLine& line)
{
    LineKind kind = line.too_long ? LineKind::Other : ClassifyCatalogueLine(line.bytes);
    if (kind == LineKind::Entry) {
        std::size_t begun = dates.splitter.runs;
        RunOfEntry(dates.splitter, line.bytes, EntryDisk(line.bytes));
        if (dates.splitter.runs != begun) {
            // The run before, still open, was stopped.
            if (dates.open)
                EndRun(dates, {});
            dates.open = true;
        }
    } else if (kind == LineKind::Closing) {
        if (dates.open) {
            CalendarDate date = ClosingLineDate(line.bytes);
            EndRun(dates, IsRealDate(date) ? date : CalendarDate {});
        }
        dates.open = false;
        EndRuns(dates.splitter);
    }
}

void ReadNextBlock(RunDates& dates)
{
    TextBlock block = LinesAt(*dates.reader, dates.at, AheadBlockSize, dates.buffer);
    ScanBlock(dates.scanner, block, [&](const ScannedLine& line) { ReadAhead(dates, line); });
    dates.at = block.next;
    if (block.end == BlockEnd::TextEnd) {
        // A file that ends before where it was measured to end was cut
        // short since: its runs' dates are not this text's.
        if (dates.reader->regular && block.next < dates.reader->end)
            StopChangedCatalogue(*dates.reader);
        // An unfinished run has no date.
        if (dates.open)
            EndRun(dates, {});
        dates.open = false;
        dates.ended = true;
    }
}

} // namespace

RunDates StartRunDates(CatalogueReader& reader)
{
    RunDates dates;
    dates.reader = &reader;
    dates.scanner = MakeLineScanner({});
    dates.at = TextStart(reader);
    return dates;
}

CalendarDate DateOfRun(RunDates& dates, std::size_t run, const RunSplitter& splitter, std::uint64_t resume_at)
{
    bool known = run < dates.first_kept + dates.ended_runs.size();
    if (!known && dates.at < resume_at) {
        // Only the rest of the run asked for is read: from the end of the
        // pass's entry line on (its line end is an empty line here).
        dates.scanner = MakeLineScanner({});
        dates.splitter = splitter;
        dates.at = resume_at;
        dates.ended = false;
        dates.open = splitter.run_open;
        dates.ended_runs.clear();
        dates.first_kept = splitter.runs - (splitter.run_open ? 1 : 0);
    }
    dates.wanted = run;
    while (!dates.ended_runs.empty() && dates.first_kept < run) {
        dates.ended_runs.pop_front();
        ++dates.first_kept;
    }
    while (dates.first_kept + dates.ended_runs.size() <= run && !dates.ended)
        ReadNextBlock(dates);
    // A run asked for again after later ones, or beyond the text: a text
    // changed since the pass read it.
    if (run < dates.first_kept || run - dates.first_kept >= dates.ended_runs.size())
        return {};
    return dates.ended_runs[run - dates.first_kept];
}

RunFollower FollowRuns(const CatalogueRuns& runs, CatalogueReader& reader, bool dates_wanted)
{
    RunFollower follower;
    follower.runs = &runs;
    if (dates_wanted)
        follower.dates = StartRunDates(reader);
    return follower;
}

bool FollowEntry(RunFollower& follower, std::string_view line, unsigned disk, std::uint64_t offset)
{
    std::uint64_t entry = follower.entries++;
    follower.line_end = offset + line.size();
    std::size_t begun = follower.splitter.runs;
    RunOfEntry(follower.splitter, line, disk);
    if (follower.splitter.runs != begun) {
        follower.latest = IsLatestRun(*follower.runs, disk, entry);
        follower.disk = disk;
        follower.start = entry;
        follower.date.reset();
    }
    return follower.latest;
}

void FollowClosingLine(RunFollower& follower)
{
    ++follower.closings;
    EndRuns(follower.splitter);
}

CalendarDate RunDateOfEntry(RunFollower& follower)
{
    if (!follower.dates || follower.splitter.runs == 0)
        return {};
    if (!follower.date) {
        // A latest run's date the first pass learnt already; a part of a
        // disk is read ahead for like any other run.
        auto disk = follower.runs->disks.find(follower.disk);
        if (follower.latest && disk != follower.runs->disks.end() && disk->second.latest_start == follower.start)
            follower.date = disk->second.latest_date;
        else
            follower.date =
                DateOfRun(*follower.dates, follower.splitter.runs - 1, follower.splitter, follower.line_end);
    }
    return *follower.date;
}

} // namespace mirvel
