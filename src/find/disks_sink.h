// The disks mode: one row for each disk whose latest run holds a matching
// entry, a disk of its catalogue. The entry reader hands on only the
// entries of latest runs.
#pragma once

#include <map>

#include "find/catalogue_runs.h"
#include "find/matched_entry.h"
#include "find/printer.h"

struct DisksSink {
    std::map<unsigned, DiskRow> rows; // of the catalogue read now
    std::size_t shown = 0;            // rows shown, of every catalogue
};

void TakeEntry(DisksSink& sink, const MatchedEntry& entry);
// Shows the rows of the catalogue just read, named catalogue, in the order
// of the disk numbers, and lets them go.
void ShowDisks(
    DisksSink& sink, const CatalogueRuns& runs, std::string_view catalogue, Output& output, const Printer& printer);
// How many rows were shown.
std::size_t FinishDisks(const DisksSink& sink);
