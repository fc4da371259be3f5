/*
 * Prints each matching entry as soon as it is taken and counts it; the heading comes once, before
 * the first entry of the whole query.
 */
#include "find/take/entries_sink.h"

#include "find/show/text_shower.h"

namespace mirvel {

void BeginCatalogue(EntriesSink& sink, std::string_view name, const CatalogueRuns*) { sink.catalogue = name; }

void TakeEntry(EntriesSink& sink, const MatchedEntry& entry)
{
    if (sink.shown++ == 0)
        sink.printer.entry_header(sink.output, false);
    // Taken after the heading and used before the flush, as it is an index into the buffer.
    const std::size_t row_start = sink.output.buffer.size();
    PrintEntry(sink.printer, sink.output,
        {.catalogue = sink.catalogue, .fields = entry.fields, .line = entry.number, .run_date = entry.run_date});
    if (sink.shower != nullptr)
        ShowTextsOf(*sink.shower, sink.output, row_start, entry.fields);
    FlushWhenFull(sink.output);
}

std::size_t FinishSink(EntriesSink& sink) { return sink.shown; }

std::size_t ShownSoFar(const EntriesSink& sink) { return sink.shown; }

} // namespace mirvel
