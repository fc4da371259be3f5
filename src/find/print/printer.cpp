/*
 * Picks the set of functions for a format; the counting printer's do nothing but are set, so
 * PrintEntry can call them unchecked.
 */
#include "find/print/printer.h"

namespace mirvel {

Printer PrinterFor(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Table: return TablePrinter();
    case OutputFormat::Tsv: return TsvPrinter();
    case OutputFormat::Csv: return CsvPrinter();
    case OutputFormat::Jsonl: return JsonlPrinter();
    }
    // Reached only by a value that is none of the enumerators.
    return TablePrinter();
}

Printer CountingPrinter()
{
    return {
        .entry_header = [](Output&, bool) {},
        .entry = [](Output&, PrinterContext&, const ShownEntry&) {},
        .group_break = [](Output&) {},
        .disk_header = [](Output&) {},
        .disk = [](Output&, const DiskRow&) {},
    };
}

} // namespace mirvel
