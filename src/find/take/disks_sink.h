// The disks mode: one row for each disk whose latest run holds a matching
// entry, a disk of its catalogue, shown when its catalogue has been read.
// The entry reader hands on only the entries of latest runs.
#pragma once

#include <map>

#include "find/take/sink.h"

namespace mirvel {

struct DisksSink {
    Output& output;
    Printer& printer;
    std::string_view catalogue = {};       // the one read now
    std::map<unsigned, DiskRow> rows = {}; // of the catalogue read now
    std::size_t shown = 0;                 // rows shown, of every catalogue
};

void BeginCatalogue(DisksSink& sink, std::string_view name, const CatalogueRuns* runs);
void TakeEntry(DisksSink& sink, const MatchedEntry& entry);
// Shows the rows of the catalogue just read, in the order of the disk
// numbers, and lets them go.
void EndCatalogue(DisksSink& sink, const CatalogueRuns* runs);
void DropCatalogue(DisksSink& sink);
// How many rows were shown.
std::size_t FinishSink(DisksSink& sink);
// How many entries or disks were shown so far.
std::size_t ShownSoFar(const DisksSink& sink);

} // namespace mirvel
