// The entries mode: every matching entry is shown as it comes.
#pragma once

#include "find/matched_entry.h"
#include "find/printer.h"

struct EntriesSink {
    Output& output;
    Printer printer;
    std::string_view catalogue; // the one read now, named in each answer
    std::size_t shown = 0;      // of every catalogue
};

void TakeEntry(EntriesSink& sink, const MatchedEntry& entry);
// How many entries were shown.
std::size_t FinishEntries(EntriesSink& sink);
