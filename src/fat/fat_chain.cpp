/*
 * Follows cluster chains through the FAT and judges them on the way. FatLinkOf reads a raw link,
 * KindOfLink sorts it, and FaultOfLink turns a kind that cannot lead on into a fault. StartChain
 * must come before StepChain, since it sets up the walk that the steps move. Walks that mark share
 * the medium's visited bits, so a later walk notices the clusters an earlier one took; ChainFault
 * runs such a walk over a whole chain at once.
 */
#include "fat/fat_chain.h"

#include <cstddef>
#include <cstring>

namespace mirvel {

std::uint32_t FatLinkOf(const FatMedium& medium, std::uint32_t cluster)
{
    const unsigned char* table = medium.table;
    if (medium.geometry.fat12) {
        // A 12-bit link takes one and a half bytes, so two links share three. Cluster 2 starts at
        // byte 3 and takes the low 12 bits of the pair; cluster 3 starts at byte 4 and takes the
        // high 12.
        std::size_t at = cluster + cluster / 2;
        unsigned pair = table[at] | static_cast<unsigned>(table[at + 1]) << 8;
        return cluster % 2 != 0 ? pair >> 4 : pair & 0xFFF;
    }
    return table[2 * std::size_t {cluster}] | static_cast<std::uint32_t>(table[2 * std::size_t {cluster} + 1]) << 8;
}

FatLinkKind KindOfLink(const FatGeometry& g, std::uint32_t value)
{
    std::uint32_t bad = g.fat12 ? 0xFF7 : 0xFFF7;
    // End marks lie above the bad mark (0xFF8 to 0xFFF on FAT12) and must be picked out first,
    // since the range test below knows nothing of them.
    if (value > bad)
        return FatLinkKind::End;
    if (value == bad)
        return FatLinkKind::Bad;
    if (value == 0)
        return FatLinkKind::Free;
    return IsClusterOnDisk(g, value) ? FatLinkKind::Next : FatLinkKind::Outside;
}

FatFault FaultOfLink(FatLinkKind kind)
{
    switch (kind) {
    case FatLinkKind::Next: return FatFault::None;
    case FatLinkKind::End: return FatFault::ChainEndsEarly;
    case FatLinkKind::Free: return FatFault::ChainRunsIntoFree;
    case FatLinkKind::Bad: return FatFault::ChainRunsIntoBad;
    case FatLinkKind::Outside: return FatFault::ChainLeavesDisk;
    }
    return FatFault::ChainLeavesDisk;
}

std::uint64_t ClusterOffset(const FatGeometry& g, std::uint32_t cluster)
{
    // The product is taken in 64 bits. Cluster 5 of 2048-byte clusters lies 3 * 2048 = 6144 bytes
    // after data_offset; a cluster below 2 would wrap round.
    return g.data_offset + std::uint64_t {cluster - 2} * g.cluster_size;
}

std::uint32_t NextInChain(const FatMedium& medium, std::uint32_t cluster)
{
    std::uint32_t next = FatLinkOf(medium, cluster);
    // A free, bad or outside link gives 0 just as the end mark does, so damage cannot be told from
    // the end here.
    return KindOfLink(medium.geometry, next) == FatLinkKind::Next ? next : 0;
}

namespace {

bool Visited(const FatMedium& medium, std::uint32_t cluster)
{
    // One bit stands for a cluster: cluster 19 is bit 3 of byte 2.
    return (medium.visited[cluster / 8] >> (cluster % 8) & 1) != 0;
}

void MarkVisited(FatMedium& medium, std::uint32_t cluster)
{
    medium.visited[cluster / 8] = static_cast<unsigned char>(medium.visited[cluster / 8] | 1u << (cluster % 8));
}

// Whether cluster is one of the walk's own clusters before the one reached.
bool IsOwnCluster(const FatMedium& medium, const FatChainWalk& walk, std::uint32_t cluster)
{
    // The walk keeps no list of its clusters, so they are retraced from the first through their
    // links. That costs time in proportion to the walk's length, but is needed only once a visited
    // cluster has been met.
    std::uint32_t at = walk.first_cluster;
    for (std::uint32_t i = 0; i <= walk.index; ++i, at = FatLinkOf(medium, at)) {
        if (at == cluster)
            return true;
    }
    return false;
}

// A cluster that its own link marks free or bad holds nothing of a chain.
FatFault FaultOfEntering(const FatMedium& medium, std::uint32_t cluster)
{
    FatLinkKind own = KindOfLink(medium.geometry, FatLinkOf(medium, cluster));
    return own == FatLinkKind::Free || own == FatLinkKind::Bad ? FaultOfLink(own) : FatFault::None;
}

// Takes cluster as the walk's next one, or the fault of entering it.
FatFault Enter(FatMedium& medium, FatChainWalk& walk, std::uint32_t cluster)
{
    if (FatFault fault = FaultOfEntering(medium, cluster); fault != FatFault::None)
        return fault;
    if (walk.marks_visited) {
        if (Visited(medium, cluster))
            return IsOwnCluster(medium, walk, cluster) ? FatFault::ChainLoops : FatFault::CrossLinked;
        MarkVisited(medium, cluster);
    } else if (walk.index + 1 >= medium.geometry.cluster_count) {
        // No chain holds more clusters than the disk: this one goes round.
        return FatFault::ChainLoops;
    }
    return FatFault::None;
}

} // namespace

void ForgetVisitedClusters(FatMedium& medium) { std::memset(medium.visited, 0, sizeof medium.visited); }

FatFault StartChain(FatMedium& medium, FatChainWalk& walk, std::uint32_t first_cluster, bool marks_visited)
{
    walk.first_cluster = first_cluster;
    walk.cluster = first_cluster;
    walk.index = 0;
    walk.marks_visited = marks_visited;
    // This test must come first: the next one reads the FAT at first_cluster.
    if (!IsClusterOnDisk(medium.geometry, first_cluster))
        return FatFault::ChainStartsOutside;
    if (FatFault fault = FaultOfEntering(medium, first_cluster); fault != FatFault::None)
        return fault;
    if (marks_visited) {
        if (Visited(medium, first_cluster))
            return FatFault::CrossLinked;
        MarkVisited(medium, first_cluster);
    }
    return FatFault::None;
}

ChainStep StepChain(FatMedium& medium, FatChainWalk& walk, FatFault& fault)
{
    std::uint32_t next = FatLinkOf(medium, walk.cluster);
    FatLinkKind kind = KindOfLink(medium.geometry, next);
    if (kind == FatLinkKind::End)
        return ChainStep::End;
    fault = kind == FatLinkKind::Next ? Enter(medium, walk, next) : FaultOfLink(kind);
    if (fault != FatFault::None)
        return ChainStep::Fault;
    // The walk moves only after the new cluster has passed, so after End or Fault it still stands
    // on the last good one.
    walk.cluster = next;
    ++walk.index;
    return ChainStep::Next;
}

FatFault ChainFault(FatMedium& medium, std::uint32_t first_cluster, std::uint64_t size)
{
    FatChainWalk walk;
    if (FatFault fault = StartChain(medium, walk, first_cluster, true); fault != FatFault::None)
        return fault;
    FatFault fault = FatFault::None;
    for (;;) {
        switch (StepChain(medium, walk, fault)) {
        case ChainStep::Next: break;
        case ChainStep::Fault: return fault;
        // With 1024-byte clusters, three of them hold 3072 bytes: a size of 3073 ends early, one
        // of 2000 is sound.
        case ChainStep::End:
            // A chain may hold more than its size needs, never less.
            return std::uint64_t {walk.index + 1} * medium.geometry.cluster_size < size ? FatFault::ChainEndsEarly
                                                                                        : FatFault::None;
        }
    }
}

} // namespace mirvel
