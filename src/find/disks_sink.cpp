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

std::size_t FinishDisks(DisksSink& sink, const CatalogueRuns& runs, Output& output, const Printer& printer)
{
    if (!sink.rows.empty())
        printer.disk_header(output);
    for (auto& [disk, row] : sink.rows) {
        const DiskRuns& disk_runs = runs.disks.at(disk);
        row.disk = disk;
        row.runs = disk_runs.runs;
        row.last_run_date = RunDate(runs, disk_runs.latest);
        printer.disk(output, row);
        FlushWhenFull(output);
    }
    return sink.rows.size();
}
