// The duplicates mode: entries with the same kind, sender, addressee, date
// as written and subject on two disks or more, grouped; disk 1 of one
// catalogue and disk 1 of another are two disks. Each matching entry is
// held in 32 bytes, a hash of its key and where it stands; the lines of the
// candidates are read back by offset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "find/keyed_hash.h"
#include "find/matched_entry.h"
#include "find/printer.h"

struct KeyedEntry {
    std::uint64_t key_hash = 0; // later: the position of its group's first entry
    // Where its line stands among the texts of all catalogues read: those
    // of a catalogue after those of the one before.
    std::uint64_t position = 0;
    std::uint64_t number = 0;
    std::uint32_t catalogue = 0;
    std::uint16_t disk = 0;
    std::uint16_t run_date = 0; // packed; 0: none
};
static_assert(sizeof(KeyedEntry) <= 32);

struct DuplicatesSink {
    std::vector<KeyedEntry> entries;
    struct Catalogue {
        std::string_view name;
        std::uint64_t first_position = 0; // of its text, where offset 0 stands
        std::size_t first_entry = 0;
    };
    std::vector<Catalogue> catalogues;  // in the order read; the last is read now
    HashKey hash_key = RandomHashKey(); // the hash's key, drawn afresh for each run
};

// The line at an offset of a catalogue's text (the catalogue by its number
// in the order read), without its end; buffer may hold it.
using LineReader = std::function<std::string_view(std::size_t catalogue, std::uint64_t offset, std::string& buffer)>;

// The next catalogue, named name, whose text holds entries entry lines:
// room is made for them, so that the sink never holds much more than its
// need while it grows.
void BeginCatalogue(DuplicatesSink& sink, std::string_view name, std::uint64_t entries);
// The catalogue read now could not be read to its end: its entries go.
void DropCatalogue(DuplicatesSink& sink);

void TakeEntry(DuplicatesSink& sink, const MatchedEntry& entry);
// Shows the groups in the order of their first entries; how many entries
// were shown.
std::size_t FinishDuplicates(DuplicatesSink& sink, const LineReader& read_line, Output& output, const Printer& printer);
