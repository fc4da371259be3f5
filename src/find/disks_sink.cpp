#include "find/disks_sink.h"

void TakeEntry(DisksSink& sink, const MatchedEntry& entry)
{
    DiskRow& row = sink.rows[entry.fields.disk];
    ++row.entries;
    switch (entry.fields.kind) {
    case EntryKind::Mail: ++row.mail; break;
    case EntryKind::Jas: ++row.jas; break;
    case EntryKind::Cluster: ++row.cluster; break;
    }
}

void ShowDisks(
    DisksSink& sink, const CatalogueRuns& runs, std::string_view catalogue, Output& output, const Printer& printer)
{
    for (auto& [disk, row] : sink.rows) {
        if (sink.shown++ == 0)
            printer.disk_header(output);
        const DiskRuns& disk_runs = runs.disks.at(disk);
        row.catalogue = catalogue;
        row.disk = disk;
        row.runs = disk_runs.runs;
        row.last_run_date = RunDate(runs, disk_runs.latest);
        printer.disk(output, row);
        FlushWhenFull(output);
    }
    sink.rows.clear();
}

std::size_t FinishDisks(const DisksSink& sink) { return sink.shown; }
