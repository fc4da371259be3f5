// The disks mode: one row for each disk whose latest run holds a matching
// entry. The entry reader hands on only the entries of latest runs.
#pragma once

#include <map>

#include "find/catalogue_runs.h"
#include "find/matched_entry.h"
#include "find/printer.h"

struct DisksSink {
    std::map<unsigned, DiskRow> rows;
};

void TakeEntry(DisksSink& sink, const MatchedEntry& entry);
// Shows the rows, in the order of the disk numbers; how many there were.
std::size_t FinishDisks(DisksSink& sink, const CatalogueRuns& runs, Output& output, const Printer& printer);
