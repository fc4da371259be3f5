#include "fat/fat_file.h"

#include "fat/fat_chain.h"

namespace mirvel {

FatFileReader FatFileOf(const FatMedium& medium, const FatDirectoryEntry& entry)
{
    FatFileReader file;
    file.medium = &medium;
    file.first_cluster = entry.first_cluster;
    file.size = entry.size;
    return file;
}

bool OpenFatFile(FatFileReader& file, FatFailure& failure)
{
    file.offset = 0;
    file.cluster = file.first_cluster;
    file.cluster_index = 0;
    // An empty file needs no cluster, whatever its entry names.
    if (file.size == 0)
        return true;
    if (FatFault fault = ChainFault(*file.medium, file.first_cluster, file.size); fault != FatFault::None) {
        failure = FatFailure();
        failure.fault = fault;
        return false;
    }
    return true;
}

std::int64_t ReadFatFile(FatFileReader& file, void* bytes, std::size_t count, FatFailure& failure)
{
    const FatMedium& medium = *file.medium;
    const FatGeometry& g = medium.geometry;
    std::uint32_t offset = file.offset, cluster = file.cluster, cluster_index = file.cluster_index;
    std::size_t done = 0;
    while (done < count && offset < file.size) {
        // The chain was found sound when the file was opened.
        for (std::uint32_t wanted = offset / g.cluster_size; cluster_index < wanted; ++cluster_index)
            cluster = NextInChain(medium, cluster);
        std::uint32_t within = offset % g.cluster_size;
        std::size_t take = g.cluster_size - within;
        take = take < count - done ? take : count - done;
        take = take < file.size - offset ? take : file.size - offset;
        if (!ReadMedium(
                medium, static_cast<unsigned char*>(bytes) + done, take, ClusterOffset(g, cluster) + within, failure))
            return -1;
        done += take;
        offset += static_cast<std::uint32_t>(take);
    }
    file.offset = offset;
    file.cluster = cluster;
    file.cluster_index = cluster_index;
    return static_cast<std::int64_t>(done);
}

} // namespace mirvel
