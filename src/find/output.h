// How matches are shown: a table for the terminal, or TSV, CSV (RFC 4180)
// and JSON Lines for scripts. Every text is turned from code page 437 into
// UTF-8, and no byte reaches the output as a control character.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "find/catalogue_line.h"

enum class OutputFormat { Table, Tsv, Csv, Jsonl };

// Where an entry stands: its line number and its run's date (not valid
// for an unfinished run).
struct EntryPlace {
    std::size_t line = 0;
    CalendarDate run_date;
};

struct DiskSummary {
    unsigned disk = 0;
    std::size_t runs = 0;
    std::size_t entries = 0; // in its last run
    CalendarDate last_run_date;
    std::size_t mail = 0, jas = 0, cluster = 0; // in its last run
};

// Writes to out, collecting in a buffer that is passed on in large blocks.
struct Output {
    OutputFormat format = OutputFormat::Table;
    std::FILE* out = stdout;
    bool with_group = false; // duplicates: a group number leads each entry
    std::string buffer;

    void EntryHeader();
    void Entry(const EntryFields& fields, const EntryPlace& place, std::size_t group = 0);
    void GroupBreak();
    void DiskHeader();
    void Disk(const DiskSummary& summary);
    void Text(std::string_view text); // a line of its own, UTF-8 already
    // Passes on what is collected; false when the output cannot be written.
    bool Flush();
};
