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
        // Only entries of a disk's latest run come here, so the first pass
        // saw the disk; a catalogue changed since then shows its rows bare.
        auto disk_runs = runs.disks.find(disk);
        row.catalogue = catalogue;
        row.disk = disk;
        if (disk_runs != runs.disks.end()) {
            row.runs = disk_runs->second.runs;
            row.last_run_date = disk_runs->second.latest_date;
        }
        printer.disk(output, row);
        FlushWhenFull(output);
    }
    sink.rows.clear();
}

std::size_t FinishDisks(const DisksSink& sink) { return sink.shown; }
