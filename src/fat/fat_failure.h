// How reading a FAT medium fails: the reader's own record of what it met,
// which the program that uses it turns into its own codes and messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mirvel {

enum class FatFault : std::uint8_t {
    None,
    HostError,      // the host refused a read: host_error holds errno
    CutShort,       // a read ran past the end of the medium
    MediumCutShort, // the medium holds value bytes, its file system limit
    NotFat,         // a boot sector that places no FAT12 or FAT16 file system
    NoFatPartition, // a partition table without a FAT12 or FAT16 partition
    ChainStartsOutside,
    ChainLeavesDisk,
    ChainRunsIntoFree,
    ChainRunsIntoBad,
    ChainEndsEarly, // the chain ends before the file does
    ChainLoops,
    CrossLinked, // the chain enters a cluster another chain went through
};

// What keeps a boot sector from placing a file system (FatFault::NotFat).
enum class BootSectorProblem : std::uint8_t {
    None,
    SectorSize,        // value: the sector size given
    SectorsPerCluster, // value: the sectors per cluster given
    NoReservedSector,
    NoFat,
    Fat32OrNone, // value: the FAT's sectors, limit: the root entries
    NoSize,
    NoRoomForData,   // value: where data would start, limit: the sectors
    NoDataCluster,   // value: the sectors after the root directory
    Fat32ByClusters, // value: the clusters
    FatTooSmall,     // value: the FAT's sectors, limit: the clusters
};

struct FatFailure {
    FatFault fault = FatFault::None;
    BootSectorProblem boot_problem = BootSectorProblem::None;
    int host_error = 0;
    std::uint64_t value = 0;
    std::uint64_t limit = 0;
    // Where on the medium: the path of the directory whose chain failed,
    // as the caller spelt it (a view into the caller's text), or empty.
    std::string_view where;

    bool failed() const { return fault != FatFault::None; }
};

// One line of text that says what a failure was, without where.
struct FatFailureText {
    char bytes[160] = {};
};
FatFailureText DescribeFatFailure(const FatFailure& failure);

} // namespace mirvel
