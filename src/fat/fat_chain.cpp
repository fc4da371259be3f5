#include "fat/fat_chain.h"

#include <cstddef>

namespace mirvel {

std::uint32_t FatLinkOf(const FatMedium& medium, std::uint32_t cluster)
{
    const unsigned char* table = medium.table;
    if (medium.geometry.fat12) {
        std::size_t at = cluster + cluster / 2;
        unsigned pair = table[at] | static_cast<unsigned>(table[at + 1]) << 8;
        return cluster % 2 != 0 ? pair >> 4 : pair & 0xFFF;
    }
    return table[2 * std::size_t {cluster}] | static_cast<std::uint32_t>(table[2 * std::size_t {cluster} + 1]) << 8;
}

FatLinkKind KindOfLink(const FatGeometry& g, std::uint32_t value)
{
    std::uint32_t bad = g.fat12 ? 0xFF7 : 0xFFF7;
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
    return g.data_offset + std::uint64_t {cluster - 2} * g.cluster_size;
}

std::uint32_t NextInChain(const FatMedium& medium, std::uint32_t cluster)
{
    std::uint32_t next = FatLinkOf(medium, cluster);
    return KindOfLink(medium.geometry, next) == FatLinkKind::Next ? next : 0;
}

FatFault ChainFault(const FatMedium& medium, std::uint32_t first_cluster, std::uint64_t size)
{
    const FatGeometry& g = medium.geometry;
    if (!IsClusterOnDisk(g, first_cluster))
        return FatFault::ChainStartsOutside;
    std::uint64_t clusters = 1;
    for (std::uint32_t cluster = first_cluster;;) {
        std::uint32_t next = FatLinkOf(medium, cluster);
        FatLinkKind kind = KindOfLink(g, next);
        if (kind == FatLinkKind::End)
            // A chain may hold more than its size needs, never less.
            return clusters * g.cluster_size < size ? FatFault::ChainEndsEarly : FatFault::None;
        if (kind != FatLinkKind::Next)
            return FaultOfLink(kind);
        // No chain holds more clusters than the disk: this one goes round.
        if (++clusters > g.cluster_count)
            return FatFault::ChainLoops;
        cluster = next;
    }
}

} // namespace mirvel
