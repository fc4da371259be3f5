/*
 * The header waits for the first match, so a search that finds nothing prints none and later
 * catalogues add no second.
 */
#include "find/entries_sink.h"

void TakeEntry(EntriesSink& sink, const MatchedEntry& entry)
{
    if (sink.shown++ == 0)
        sink.printer.entry_header(sink.output, false);
    sink.printer.entry(sink.output,
        {.catalogue = sink.catalogue, .fields = entry.fields, .line = entry.number, .run_date = entry.run_date});
    FlushWhenFull(sink.output);
}

std::size_t FinishEntries(EntriesSink& sink) { return sink.shown; }
