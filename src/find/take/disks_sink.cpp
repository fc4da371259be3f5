#include "find/take/disks_sink.h"

namespace mirvel {

void BeginCatalogue(DisksSink& sink, std::string_view name, const CatalogueRuns*) { sink.catalogue = name; }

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

void EndCatalogue(DisksSink& sink, const CatalogueRuns* runs)
{
    for (auto& [disk, row] : sink.rows) {
        if (sink.shown++ == 0)
            sink.printer.disk_header(sink.output);
        row.catalogue = sink.catalogue;
        row.disk = disk;
        // Only entries of a disk's latest run come here, so the first pass
        // saw the disk; a catalogue changed since then shows its rows bare.
        if (runs != nullptr) {
            if (auto disk_runs = runs->disks.find(disk); disk_runs != runs->disks.end()) {
                row.runs = disk_runs->second.runs;
                row.last_run_date = disk_runs->second.latest_date;
            }
        }
        sink.printer.disk(sink.output, row);
        FlushWhenFull(sink.output);
    }
    sink.rows.clear();
}

void DropCatalogue(DisksSink& sink) { sink.rows.clear(); }

std::size_t FinishSink(DisksSink& sink) { return sink.shown; }

std::size_t ShownSoFar(const DisksSink& sink) { return sink.shown; }

} // namespace mirvel
