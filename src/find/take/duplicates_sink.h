// The duplicates mode: entries with the same kind, sender, addressee, date
// as written and subject on two disks or more, grouped; disk 1 of one
// catalogue and disk 1 of another are two disks. Each matching entry is
// held in 32 bytes, a hash of its key and where it stands; the lines of the
// candidates are read back by offset, through the line source the sink is
// made with, once every catalogue has been read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "find/take/keyed_hash.h"
#include "find/take/sink.h"

// What an entry is sorted by: one thing at each step of sorting out the
// groups, each under its own name. The three share one word, so that an
// entry stays 32 bytes however many are held.
union DuplicateOrder {
    std::uint64_t key_hash; // as taken: the hash of its key
    std::uint64_t bucket;   // among the candidates: the position of the first entry of its hash
    std::uint64_t group;    // sorted out: the position of its group's first entry
};

struct KeyedEntry {
    DuplicateOrder order = {};
    // Where its line stands among the texts of all catalogues read: those
    // of a catalogue after those of the one before.
    std::uint64_t position = 0;
    std::uint64_t number = 0;
    std::uint32_t catalogue = 0;
    std::uint16_t disk = 0;
    std::uint16_t run_date = 0; // packed; 0: none
};
static_assert(sizeof(KeyedEntry) <= 32);

// The line at an offset of a catalogue's text (the catalogue by its number
// in the order read), without its end; buffer may hold it.
using LineReader = std::function<std::string_view(std::size_t catalogue, std::uint64_t offset, std::string& buffer)>;

struct DuplicatesSink {
    Output& output;
    Printer& printer;
    LineReader read_line;
    std::vector<KeyedEntry> entries = {};
    struct Catalogue {
        std::string_view name;
        std::uint64_t first_position = 0; // of its text, where offset 0 stands
        std::size_t first_entry = 0;
    };
    std::vector<Catalogue> catalogues = {}; // in the order read; the last is read now
    HashKey hash_key = RandomHashKey();     // the hash's key, drawn afresh for each run
};

// The next catalogue, whose text holds runs->entries entry lines: room is
// made for them, so that the sink never holds much more than its need
// while it grows.
void BeginCatalogue(DuplicatesSink& sink, std::string_view name, const CatalogueRuns* runs);
void TakeEntry(DuplicatesSink& sink, const MatchedEntry& entry);
void EndCatalogue(DuplicatesSink& sink, const CatalogueRuns* runs);
// The catalogue read now could not be read to its end: its entries go.
void DropCatalogue(DuplicatesSink& sink);
// Shows the groups in the order of their first entries; how many entries
// were shown.
std::size_t FinishSink(DuplicatesSink& sink);
