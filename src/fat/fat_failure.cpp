/*
 * Turns a FatFailure into one line of English. DescribeFatFailure picks the sentence by fault and
 * hands NotFat on to DescribeBootSector, which picks by boot_problem. What value and limit mean
 * depends on that choice, so the numbers in a message must match what the enumerators in the
 * header say of them.
 */
#include "fat/fat_failure.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace mirvel {

namespace {

// Writes at most room bytes, the closing zero included; a longer message would be cut, not
// overrun. PRIu64 fits the format to the 64-bit fields whatever type the platform uses for them.
void DescribeBootSector(const FatFailure& f, char* out, std::size_t room)
{
    switch (f.boot_problem) {
    case BootSectorProblem::None:
    case BootSectorProblem::SectorSize:
        std::snprintf(out, room,
            "no FAT boot sector: the sector size is none of 512, 1024, 2048 and 4096 bytes, but %" PRIu64, f.value);
        return;
    case BootSectorProblem::SectorsPerCluster:
        std::snprintf(out, room,
            "no FAT boot sector: the sectors per cluster are no power of two up to 128, but %" PRIu64, f.value);
        return;
    case BootSectorProblem::NoReservedSector:
        // A count of zero is the whole problem here, so the message spells it out and needs no
        // value.
        std::snprintf(out, room, "no FAT boot sector: no reserved sector holds it (0 reserved sectors)");
        return;
    case BootSectorProblem::NoFat: std::snprintf(out, room, "no FAT boot sector: it gives no FAT (0 FATs)"); return;
    case BootSectorProblem::Fat32OrNone:
        // The order of the arguments follows the sentence: value 0 and limit 0 read "0 sectors a
        // FAT, 0 root entries".
        std::snprintf(out, room,
            "a FAT32 file system or none: only FAT12 and FAT16 are read (%" PRIu64 " sectors a FAT, %" PRIu64
            " root entries)",
            f.value, f.limit);
        return;
    case BootSectorProblem::NoSize:
        std::snprintf(out, room, "no FAT boot sector: it gives no size (0 sectors)");
        return;
    case BootSectorProblem::NoRoomForData:
        // Here value is where the data would start and limit the disk's size, both in sectors: 720
        // and 720 read "data from sector 720 of 720".
        std::snprintf(out, room,
            "no FAT boot sector: its FATs and root directory fill the whole disk (data from sector %" PRIu64
            " of %" PRIu64 ")",
            f.value, f.limit);
        return;
    case BootSectorProblem::NoDataCluster:
        std::snprintf(out, room,
            "no FAT boot sector: it leaves no cluster for data (%" PRIu64 " sectors after the root directory)",
            f.value);
        return;
    case BootSectorProblem::Fat32ByClusters:
        std::snprintf(out, room,
            "a FAT32 file system by its clusters: only FAT12 and FAT16 are read (%" PRIu64 " clusters)", f.value);
        return;
    case BootSectorProblem::FatTooSmall:
        // The two numbers have different units: value 1 and limit 2847 read "1 sectors for 2847
        // clusters".
        std::snprintf(out, room,
            "no FAT boot sector: its FAT is too small for its clusters (%" PRIu64 " sectors for %" PRIu64 " clusters)",
            f.value, f.limit);
        return;
    }
}

} // namespace

FatFailureText DescribeFatFailure(const FatFailure& f)
{
    // The bytes start as zeros, so a failure of None gives an empty string. The text is returned
    // by value and owns its characters.
    FatFailureText text;
    char* out = text.bytes;
    std::size_t room = sizeof text.bytes;
    switch (f.fault) {
    case FatFault::None: break;
    // The system's text goes through "%s", so that a percent sign in it is not read as a format.
    case FatFault::HostError: std::snprintf(out, room, "%s", std::strerror(f.host_error)); break;
    case FatFault::CutShort: std::snprintf(out, room, "the image is cut short"); break;
    case FatFault::MediumCutShort:
        // Both numbers are bytes: what the image holds, then what its file system needs.
        std::snprintf(out, room, "the image is cut short: it holds %" PRIu64 " bytes, its file system %" PRIu64,
            f.value, f.limit);
        break;
    case FatFault::NotFat: DescribeBootSector(f, out, room); break;
    case FatFault::NoFatPartition:
        std::snprintf(out, room, "its partition table holds no FAT12 or FAT16 partition");
        break;
    case FatFault::ChainStartsOutside: std::snprintf(out, room, "its cluster chain starts outside the disk"); break;
    case FatFault::ChainLeavesDisk: std::snprintf(out, room, "its cluster chain leaves the disk"); break;
    case FatFault::ChainRunsIntoFree: std::snprintf(out, room, "its cluster chain runs into a free cluster"); break;
    case FatFault::ChainRunsIntoBad:
        std::snprintf(out, room, "its cluster chain runs into a cluster marked bad");
        break;
    case FatFault::ChainEndsEarly: std::snprintf(out, room, "its cluster chain ends before the file does"); break;
    case FatFault::ChainLoops: std::snprintf(out, room, "its cluster chain loops"); break;
    case FatFault::CrossLinked:
        std::snprintf(out, room, "its cluster chain is cross-linked: it enters a cluster another chain went through");
        break;
    }
    return text;
}

} // namespace mirvel
