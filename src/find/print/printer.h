// One printer per output format: a table for the terminal, TSV, CSV
// (RFC 4180) and JSON Lines for scripts, and one that prints nothing for
// --count. Each is a set of functions, chosen once. Every text goes from
// code page 437 into UTF-8, and no byte reaches the output as a control
// character.
#pragma once

#include <cstdint>
#include <vector>

#include "find/match/query.h"
#include "find/print/output.h"
#include "find/read/catalogue_line.h"

namespace mirvel {

enum class OutputFormat { Table, Tsv, Csv, Jsonl };

// An entry as shown: its catalogue (where several are asked), its fields,
// where it stands, its run's date (none for a stopped or unfinished run),
// and its group among duplicates (0: none).
struct ShownEntry {
    std::string_view catalogue;
    const EntryFields& fields;
    std::uint64_t line = 0;
    CalendarDate run_date;
    std::size_t group = 0;
};

// A disk as --disks shows it: a disk of its catalogue.
struct DiskRow {
    std::string_view catalogue;
    unsigned disk = 0;
    std::size_t runs = 0;
    std::size_t entries = 0; // the matching entries of its latest run
    CalendarDate last_run_date;
    std::size_t mail = 0;
    std::size_t jas = 0;
    std::size_t cluster = 0;
};

// What a printer takes beside the output and the row: the query whose
// matches it marks (in colour, in the table), or none, and room for the
// marks of one field and for the query's look at it, so that a printer
// keeps nothing of its own.
struct PrinterContext {
    const Query* marked = nullptr;
    std::vector<MarkedSpan> spans = {};
    WordMarks word_marks = {};
};

struct Printer {
    void (*entry_header)(Output& output, bool grouped) = nullptr;
    void (*entry)(Output& output, PrinterContext& context, const ShownEntry& entry) = nullptr;
    void (*group_break)(Output& output) = nullptr;
    void (*disk_header)(Output& output) = nullptr;
    void (*disk)(Output& output, const DiskRow& row) = nullptr;
    PrinterContext context = {};
};

inline void PrintEntry(Printer& printer, Output& output, const ShownEntry& entry)
{
    printer.entry(output, printer.context, entry);
}

Printer PrinterFor(OutputFormat format);

// How wide the table's column of catalogues must be for name (UTF-8 without
// control characters): at least as wide as its heading.
std::size_t CatalogueColumnWidth(std::string_view name);
// Prints nothing: --count only counts what would be shown.
Printer CountingPrinter();

// The printers of the formats, each in a file of its own.
Printer TablePrinter();
Printer TsvPrinter();
Printer CsvPrinter();
Printer JsonlPrinter();

} // namespace mirvel
