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

// The fault of the chain of what starts at first_cluster and holds size
// bytes (a directory: 0, and any length), or None when it is sound: it
// must start on the disk, lead only to clusters of the disk that are in
// use, end, and hold at least the size. A chain longer than the disk loops.
FatFault ChainFault(const FatMedium& medium, std::uint32_t first_cluster, std::uint64_t size);

} // namespace mirvel
