#include "find/take/entries_sink.h"

void BeginCatalogue(EntriesSink& sink, std::string_view name, const CatalogueRuns*) { sink.catalogue = name; }

void TakeEntry(EntriesSink& sink, const MatchedEntry& entry)
{
    if (sink.shown++ == 0)
        sink.printer.entry_header(sink.output, false);
    PrintEntry(sink.printer, sink.output,
        {.catalogue = sink.catalogue, .fields = entry.fields, .line = entry.number, .run_date = entry.run_date});
    FlushWhenFull(sink.output);
}

void EndCatalogue(EntriesSink&, const CatalogueRuns*) { }

void DropCatalogue(EntriesSink&) { }

std::size_t FinishSink(EntriesSink& sink) { return sink.shown; }

std::size_t ShownSoFar(const EntriesSink& sink) { return sink.shown; }
