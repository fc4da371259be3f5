// The duplicates mode: entries with the same kind, sender, addressee, date
// as written and subject on two disks or more, grouped. Each matching entry
// is held in 32 bytes, a hash of its key and where it stands; the lines of
// the candidates are read back by offset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "find/keyed_hash.h"
#include "find/matched_entry.h"
#include "find/printer.h"

struct KeyedEntry {
    std::uint64_t key_hash = 0; // later: the offset of its group's first entry
    std::uint64_t offset = 0;
    std::uint64_t number = 0;
    std::uint32_t disk : 24 = 0;
    std::uint32_t run_month : 8 = 0;
    std::uint16_t run_year = 0; // with run_month and run_day its run's date; year 0: none
    std::uint8_t run_day = 0;
};
static_assert(sizeof(KeyedEntry) <= 32);

struct DuplicatesSink {
    std::vector<KeyedEntry> entries;
    HashKey hash_key {};
};

// The line at an offset of the text read, without its end; buffer may
// hold it.
using LineReader = std::function<std::string_view(std::uint64_t offset, std::string& buffer)>;

// A sink with room for at most entries, so that it never holds twice its
// need while it grows.
DuplicatesSink MakeDuplicatesSink(std::size_t entries);

void TakeEntry(DuplicatesSink& sink, const MatchedEntry& entry);
// Shows the groups in the order of their first entries; how many entries
// were shown.
std::size_t FinishDuplicates(DuplicatesSink& sink, const LineReader& read_line, Output& output, const Printer& printer);
