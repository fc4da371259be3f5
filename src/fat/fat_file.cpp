/*
 * Reads a file's bytes in order through its cluster chain. FatFileOf fills a reader from a
 * directory entry, OpenFatFile must then succeed before ReadFatFile is called, and the reader
 * carries offset and chain from one read to the next.
 */
#include "fat/fat_file.h"

#include "fat/fat_chain.h"

namespace mirvel {

FatFileReader FatFileOf(FatMedium& medium, const FatDirectoryEntry& entry)
{
    FatFileReader file;
    // The reader only points to the medium, which must outlive it.
    file.medium = &medium;
    file.first_cluster = entry.first_cluster;
    file.size = entry.size;
    return file;
}

namespace {

bool Fail(FatFailure& failure, FatFault fault)
{
    failure = FatFailure();
    failure.fault = fault;
    return false;
}

} // namespace

bool OpenFatFile(FatFileReader& file, FatFailure& failure)
{
    file.offset = 0;
    file.chain = FatChainWalk();
    // The chain stays unset for an empty file; ReadFatFile returns 0 before it would use it.
    if (file.size == 0)
        return true;
    FatFault fault = StartChain(*file.medium, file.chain, file.first_cluster, true);
    return fault == FatFault::None || Fail(failure, fault);
}

std::int64_t ReadFatFile(FatFileReader& file, void* bytes, std::size_t count, FatFailure& failure)
{
    FatMedium& medium = *file.medium;
    const FatGeometry& g = medium.geometry;
    std::size_t done = 0;
    while (done < count && file.offset < file.size) {
        // The chain is followed only into the cluster that is read next.
        for (std::uint32_t wanted = file.offset / g.cluster_size; file.chain.index < wanted;) {
            FatFault fault = FatFault::None;
            switch (StepChain(medium, file.chain, fault)) {
            case ChainStep::Next: break;
            case ChainStep::End: Fail(failure, FatFault::ChainEndsEarly); return -1;
            case ChainStep::Fault: Fail(failure, fault); return -1;
            }
        }
        std::uint32_t within = file.offset % g.cluster_size;
        // A piece ends at the cluster's end, the count or the file's end, whichever comes first.
        // With 1024-byte clusters, offset 1500, size 3000 and count 2000, the pieces are 548 and
        // 952 bytes, 1500 in all.
        std::size_t take = g.cluster_size - within;
        take = take < count - done ? take : count - done;
        take = take < file.size - file.offset ? take : file.size - file.offset;
        if (!ReadMedium(medium, static_cast<unsigned char*>(bytes) + done, take,
                ClusterOffset(g, file.chain.cluster) + within, failure))
            return -1;
        done += take;
        file.offset += static_cast<std::uint32_t>(take);
    }
    return static_cast<std::int64_t>(done);
}

} // namespace mirvel
