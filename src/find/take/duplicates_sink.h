// The duplicates mode: entries with the same kind, sender, addressee, date
// as written and subject on two disks or more, grouped; disk 1 of one
// catalogue and disk 1 of another are two disks. Each matching entry is
// held in 32 bytes, a hash of its key and where it stands (keyed_entries.h);
// the lines of the candidates are read back by offset, through the line
// source the sink is made with, once every catalogue has been read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "find/read/catalogue_lines.h"
#include "find/read/keyed_hash.h"
#include "find/take/keyed_entries.h"
#include "find/take/sink.h"

namespace mirvel {

struct DuplicatesSink {
    Output& output;
    Printer& printer;
    CatalogueLines& lines; // each catalogue read, to read its lines back
    KeyedEntries entries = {};
    struct Catalogue {
        std::string_view name;
        std::uint64_t first_position = 0; // of its text, where offset 0 stands
        std::size_t first_entry = 0;
    };
    std::vector<Catalogue> catalogues = {}; // in the order read; the last is read now
    HashKey hash_key = RandomHashKey();     // the hash's key, drawn afresh for each run
};

void BeginCatalogue(DuplicatesSink& sink, std::string_view name, const CatalogueRuns* runs);
void TakeEntry(DuplicatesSink& sink, const MatchedEntry& entry);
// The catalogue read now could not be read to its end: its entries go.
void DropCatalogue(DuplicatesSink& sink);
// Shows the groups in the order of their first entries; how many entries
// were shown. A line read back that no longer holds an entry of its disk
// with the key it had ends the query with status 2: its catalogue changed
// while it was read, and its entries are not compared with every other.
// Nothing is shown before: the groups span the catalogues.
std::size_t FinishSink(DuplicatesSink& sink);

} // namespace mirvel
