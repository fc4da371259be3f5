// Cluster chains: what a FAT link says of the cluster after the one it
// belongs to, and where a cluster lies on the medium.
#pragma once

#include <cstdint>

#include "fat/fat_failure.h"
#include "fat/fat_medium.h"

namespace mirvel {

enum class FatLinkKind : std::uint8_t { Next, End, Free, Bad, Outside };

// The value of cluster's link in the first FAT.
std::uint32_t FatLinkOf(const FatMedium& medium, std::uint32_t cluster);

// What a link's value says.
FatLinkKind KindOfLink(const FatGeometry& geometry, std::uint32_t value);

// The fault a link of that kind is, in a chain that needs another cluster.
FatFault FaultOfLink(FatLinkKind kind);

constexpr bool IsClusterOnDisk(const FatGeometry& g, std::uint32_t cluster)
{
    return cluster >= 2 && cluster <= g.cluster_count + 1;
}

// Where cluster (2 or more) begins on the medium.
std::uint64_t ClusterOffset(const FatGeometry& geometry, std::uint32_t cluster);

// The cluster after cluster in a chain already found sound, or 0 at its end.
std::uint32_t NextInChain(const FatMedium& medium, std::uint32_t cluster);

// A chain followed one cluster at a time, only as far as its reader needs,
// so that damage beyond what is read is never met.
struct FatChainWalk {
    std::uint32_t first_cluster = 0;
    std::uint32_t cluster = 0; // the cluster reached
    std::uint32_t index = 0;   // its place in the chain, from 0
    // Whether the walk counts in the medium's record of clusters visited;
    // one that does not (a typed path's lookup) is bounded by the disk.
    bool marks_visited = true;
};

// Starts a walk at first_cluster: ChainStartsOutside when that is no
// cluster of the disk, ChainRunsIntoFree or ChainRunsIntoBad when the FAT
// marks it so, CrossLinked when another chain went through it.
FatFault StartChain(FatMedium& medium, FatChainWalk& walk, std::uint32_t first_cluster, bool marks_visited);

enum class ChainStep : std::uint8_t { Next, End, Fault };

// Forgets the clusters visited, so that the medium's chains may be read
// again (a reader that shows one file, then another that shares nothing
// with it, need not; one that reads a file twice must).
void ForgetVisitedClusters(FatMedium& medium);

// Steps to the next cluster of the chain. End at the chain's end mark;
// Fault (with fault set) at a free, bad or reserved link, a link off the
// disk, a link to a cluster the FAT marks free or bad, a chain that comes back to one of its own clusters (ChainLoops),
// or one that enters a cluster another chain went through (CrossLinked).
ChainStep StepChain(FatMedium& medium, FatChainWalk& walk, FatFault& fault);

// The fault of the whole chain of what starts at first_cluster and holds
// size bytes (a directory: 0, and any length), walked to its end, or None
// when it is sound: it must start on the disk, lead only to clusters of
// the disk that are in use and no other chain went through, end, and hold
// at least the size.
FatFault ChainFault(FatMedium& medium, std::uint32_t first_cluster, std::uint64_t size);

} // namespace mirvel
