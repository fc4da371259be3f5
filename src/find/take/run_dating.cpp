/*
 * Dates the open run from its closing line or by reading ahead; a date read ahead holds until that
 * run closes or another begins.
 */
#include "find/take/run_dating.h"

namespace mirvel {

RunDating StartRunDating(CatalogueReader& reader)
{
    RunDating dating;
    dating.waiting.reserve(MostWaitingEntries);
    dating.ahead = StartRunDates(reader);
    return dating;
}

bool BeginsRun(RunDating& dating, std::string_view line)
{
    const std::size_t begun = dating.splitter.runs;
    RunOfEntry(dating.splitter, line, EntryDisk(line));
    if (dating.splitter.runs == begun)
        return false;
    dating.date.reset();
    return true;
}

CalendarDate CloseRun(RunDating& dating, std::string_view closing_line)
{
    EndRuns(dating.splitter);
    dating.date.reset();
    // None where its day does not exist.
    return ClosingLineDate(closing_line);
}

CalendarDate ReadRunDateAhead(RunDating& dating, std::uint64_t resume_at)
{
    // The count includes the open run, so its index is one less; an entry must have begun it
    // first.
    dating.date = DateOfRun(dating.ahead, dating.splitter.runs - 1, dating.splitter, resume_at);
    return *dating.date;
}

} // namespace mirvel
