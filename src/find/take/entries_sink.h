// The entries mode: every matching entry is shown as it comes. Like every
// sink, it is driven the same way (see sink.h); what one catalogue showed
// before it failed stays shown, so it needs no DropCatalogue.
#pragma once

#include "find/take/sink.h"

namespace mirvel {

struct TextShower;

struct EntriesSink {
    Output& output;
    Printer& printer;
    std::string_view catalogue = {}; // the one read now, named in each answer
    std::size_t shown = 0;           // of every catalogue
    TextShower* shower = nullptr;    // --show: each entry's text after it
};

void BeginCatalogue(EntriesSink& sink, std::string_view name, const CatalogueRuns* runs);
void TakeEntry(EntriesSink& sink, const MatchedEntry& entry);
// How many entries were shown.
std::size_t FinishSink(EntriesSink& sink);
// How many entries or disks were shown so far.
std::size_t ShownSoFar(const EntriesSink& sink);

} // namespace mirvel
