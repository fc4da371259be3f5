// The image reader's pieces: the boot sector's checks and the walk of a
// cluster chain, at the edges where FAT12 turns into FAT16 and FAT16 into
// FAT32, and on every kind of damaged chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "fat/fat_boot_sector.h"
#include "fat/fat_chain.h"
#include "fat/fat_directory.h"
#include "fat/fat_file.h"
#include "fat/fat_medium.h"
#include "test_support.h"

namespace mirvel {

namespace {

using namespace mirvel;

// The parameters of a boot sector, as the fields of its parameter block.
struct Parameters {
    // The defaults describe a diskette of 2880 sectors of 512 bytes, so Head({}) passes the checks
    // and each case need change only the field it is about.
    unsigned sector_size = 512;
    unsigned sectors_per_cluster = 1;
    unsigned reserved = 1;
    unsigned fats = 2;
    unsigned root_entries = 224;
    // The sector count stands here when it fits 16 bits. A case that wants total32 read has to set
    // this to 0 first.
    unsigned total16 = 2880;
    std::uint32_t total32 = 0;
    unsigned fat_sectors = 9;
};

// Writes the low byte first, as the boot sector stores its numbers: 2880 is 0x0B40 and becomes
// 0x40, 0x0B. Bytes are set one at a time, so odd offsets such as 11 and 17 work too. Bits above
// the sixteenth are dropped.
void Put16(std::vector<unsigned char>& bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

// The first two sectors of an image: the boot sector, then the FAT's start.
std::vector<unsigned char> Head(const Parameters& p, bool jump = true, bool signature = true)
{
    // The size must reach past byte 514, since the FAT's first three bytes are written behind the
    // boot sector. Whatever is not set below stays 0.
    std::vector<unsigned char> head(ImageHeadSize, 0);
    if (jump) {
        head[0] = 0xEB;
        head[1] = 0x3C;
        head[2] = 0x90;
    }
    Put16(head, 11, p.sector_size);
    head[13] = static_cast<unsigned char>(p.sectors_per_cluster);
    Put16(head, 14, p.reserved);
    head[16] = static_cast<unsigned char>(p.fats);
    Put16(head, 17, p.root_entries);
    Put16(head, 19, p.total16);
    // The media byte, given again as the first byte of the FAT at 512.
    head[21] = 0xF0;
    Put16(head, 22, p.fat_sectors);
    // The 32-bit count goes in as two halves, the low one first: 66070 is 0x10216, so 0x0216 lands
    // at 32 and 0x0001 at 34.
    Put16(head, 32, p.total32 & 0xFFFF);
    Put16(head, 34, p.total32 >> 16);
    if (signature) {
        head[510] = 0x55;
        head[511] = 0xAA;
    }
    // With one reserved sector the FAT begins right here. Its first entries hold the media byte
    // and set bits rather than links, which is why clusters are numbered from 2.
    head[512] = 0xF0;
    head[513] = head[514] = 0xFF;
    return head;
}

// 2880 sectors of 512 bytes, the size that the default Parameters give.
constexpr std::uint64_t Size1440 = 1474560;

// The expected places follow from the defaults. The root starts at sector 1 + 2 * 9 = 19 and takes
// 224 * 32 / 512 = 14 sectors, so data starts at 33 and 2880 - 33 = 2847 clusters remain.
TEST(BootSectorTest, AStandardDisketteIsPlacedAsItsParametersSay)
{
    BootSectorCheck check = CheckBootSector(Head({}), Size1440);
    // The geometry is read only after this has held; on any other verdict the test ends here with
    // the reason.
    ASSERT_EQ(check.verdict, BootSectorVerdict::Fat) << DescribeFatFailure(check.problem).bytes;
    const FatGeometry& g = check.geometry;
    EXPECT_TRUE(g.fat12);
    EXPECT_EQ(g.cluster_count, 2847u);
    EXPECT_EQ(g.cluster_size, 512u);
    EXPECT_EQ(g.fat_offset, 512u);
    // The FAT has two entries more than there are clusters, at a byte and a half each, rounded up:
    // 2849 entries take 4274 bytes.
    EXPECT_EQ(g.fat_bytes, (2849u * 3 + 1) / 2);
    EXPECT_EQ(g.root_offset, 19u * 512);
    EXPECT_EQ(g.root_entries, 224u);
    EXPECT_EQ(g.data_offset, 33u * 512);
    EXPECT_EQ(g.DataEnd(), Size1440);
}

TEST(BootSectorTest, WhatIsABootSectorAndWhatIsAFatOne)
{
    // Takes the default parameters and applies one change, so that a refused case can be traced to
    // the fields its lambda names.
    auto with = [](auto change) {
        Parameters p;
        change(p);
        return p;
    };
    const struct {
        const char* name;
        std::vector<unsigned char> head;
        BootSectorVerdict verdict;
        // Null where the text is not compared. The numbers in the others are worked out from the
        // parameters: with 8 sectors a FAT, data starts at 1 + 16 + 14 = 31, and 2882 - 31 leaves
        // 2851 clusters, whose 4280 bytes of entries exceed the FAT's 4096.
        const char* problem;
    } cases[] = {
        {"a jump and the signature", Head({}), BootSectorVerdict::Fat, nullptr},
        {"the signature alone", Head({}, false, true), BootSectorVerdict::Fat, nullptr},
        {"a jump alone", Head({}, true, false), BootSectorVerdict::Fat, nullptr},
        {"neither", Head({}, false, false), BootSectorVerdict::NotABootSector, nullptr},
        {"shorter than a sector", std::vector<unsigned char>(511, 0xEB), BootSectorVerdict::NotABootSector, nullptr},
        {"sectors of 256 bytes", Head(with([](Parameters& p) { p.sector_size = 256; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: the sector size is none of 512, 1024, 2048 and 4096 bytes, but 256"},
        {"sectors of 768 bytes", Head(with([](Parameters& p) { p.sector_size = 768; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: the sector size is none of 512, 1024, 2048 and 4096 bytes, but 768"},
        {"sectors of 8192 bytes", Head(with([](Parameters& p) { p.sector_size = 8192; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: the sector size is none of 512, 1024, 2048 and 4096 bytes, but 8192"},
        {"no sector a cluster", Head(with([](Parameters& p) { p.sectors_per_cluster = 0; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: the sectors per cluster are no power of two up to 128, but 0"},
        {"6 sectors a cluster", Head(with([](Parameters& p) { p.sectors_per_cluster = 6; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: the sectors per cluster are no power of two up to 128, but 6"},
        {"no reserved sector", Head(with([](Parameters& p) { p.reserved = 0; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: no reserved sector holds it (0 reserved sectors)"},
        {"no FAT", Head(with([](Parameters& p) { p.fats = 0; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: it gives no FAT (0 FATs)"},
        {"no FAT sectors (FAT32)", Head(with([](Parameters& p) { p.fat_sectors = 0; })), BootSectorVerdict::NotFat,
            "a FAT32 file system or none: only FAT12 and FAT16 are read (0 sectors a FAT, 224 root entries)"},
        {"no root entries (FAT32)", Head(with([](Parameters& p) { p.root_entries = 0; })), BootSectorVerdict::NotFat,
            "a FAT32 file system or none: only FAT12 and FAT16 are read (9 sectors a FAT, 0 root entries)"},
        {"no size", Head(with([](Parameters& p) { p.total16 = 0; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: it gives no size (0 sectors)"},
        {"the size in the 32-bit field", Head(with([](Parameters& p) { p.total16 = 0, p.total32 = 2880; })),
            BootSectorVerdict::Fat, nullptr},
        {"a FAT too small", Head(with([](Parameters& p) { p.fat_sectors = 8, p.total16 = 2880 + 2; })),
            BootSectorVerdict::NotFat,
            "no FAT boot sector: its FAT is too small for its clusters (8 sectors for 2851 clusters)"},
        {"no room for data", Head(with([](Parameters& p) { p.total16 = 33; })), BootSectorVerdict::NotFat,
            "no FAT boot sector: its FATs and root directory fill the whole disk (data from sector 33 of 33)"},
        {"no whole cluster for data", Head(with([](Parameters& p) { p.total16 = 34, p.sectors_per_cluster = 2; })),
            BootSectorVerdict::NotFat,
            "no FAT boot sector: it leaves no cluster for data (1 sectors after the root directory)"},
    };
    for (const auto& c : cases) {
        BootSectorCheck check = CheckBootSector(c.head, Size1440);
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        // A null problem must not reach the string comparison, which would then demand a null
        // text.
        if (c.problem != nullptr)
            EXPECT_STREQ(DescribeFatFailure(check.problem).bytes, c.problem) << c.name;
    }
}

// FAT12 holds up to 4,084 clusters, FAT16 up to 65,524; from there on it is
// FAT32, which is not read.
TEST(BootSectorTest, TheClusterCountDecidesTheFatType)
{
    // One reserved sector, two FATs of 256 sectors, 512 root entries (32
    // sectors): data from sector 545.
    constexpr std::uint32_t DataSector = 1 + 2 * 256 + 32;
    // Both sides of each limit are tried. The FAT of 256 sectors has room for 65536 entries of 16
    // bits, more than the 65527 that the largest case needs, so that case is refused for its
    // cluster count and not for a FAT too small.
    const struct {
        std::uint32_t clusters;
        BootSectorVerdict verdict;
        bool fat12;
    } cases[] = {
        {1, BootSectorVerdict::Fat, true},
        {4084, BootSectorVerdict::Fat, true},
        {4085, BootSectorVerdict::Fat, false},
        {65524, BootSectorVerdict::Fat, false},
        {65525, BootSectorVerdict::NotFat, false},
    };
    for (const auto& c : cases) {
        Parameters p;
        p.root_entries = 512;
        p.fat_sectors = 256;
        // Cleared so that the 32-bit field counts: the largest case has 545 + 65525 = 66070
        // sectors, too many for 16 bits.
        p.total16 = 0;
        // At one sector a cluster, the sectors after DataSector are exactly the clusters wanted.
        p.total32 = DataSector + c.clusters;
        BootSectorCheck check = CheckBootSector(Head(p), std::uint64_t {p.total32} * 512);
        EXPECT_EQ(check.verdict, c.verdict) << c.clusters;
        // A refused head has no geometry to compare.
        if (check.verdict != BootSectorVerdict::Fat)
            continue;
        EXPECT_EQ(check.geometry.cluster_count, c.clusters);
        EXPECT_EQ(check.geometry.fat12, c.fat12) << c.clusters;
        // At the limit the entry size changes: 4084 clusters take (4086 * 3 + 1) / 2 = 6129 bytes
        // as FAT12, 4085 take 4087 * 2 = 8174 as FAT16.
        EXPECT_EQ(check.geometry.fat_bytes, c.fat12 ? ((c.clusters + 2) * 3 + 1) / 2 : (c.clusters + 2) * 2);
    }
}

// DOS 1 wrote no parameters: a diskette of one of its four sizes, whose FAT
// starts with that size's media byte, is taken in that format.
TEST(BootSectorTest, Dos1DiskettesByTheirSizeAndMediaByte)
{
    // The cluster counts are what the system area leaves. Of the 320 sectors in 163840 bytes, one
    // boot sector, two FATs of one sector and four sectors of root directory go, which leaves 313.
    const struct {
        unsigned char media;
        std::uint64_t size;
        std::uint32_t clusters;
        std::uint32_t root_entries;
        std::uint32_t cluster_size;
    } formats[] = {
        {0xFE, 163840, 313, 64, 512},
        {0xFC, 184320, 351, 64, 512},
        {0xFF, 327680, 315, 112, 1024},
        {0xFD, 368640, 354, 112, 1024},
    };
    for (const auto& f : formats) {
        std::vector<unsigned char> head = Head({}, true, false);
        // Clears the parameters but keeps the three bytes of the jump. Without the signature, the
        // jump is all that still marks this as a boot sector.
        std::fill(head.begin() + 3, head.begin() + 62, 0);
        head[512] = f.media;
        BootSectorCheck check = CheckBootSector(head, f.size);
        ASSERT_EQ(check.verdict, BootSectorVerdict::Fat) << f.size;
        EXPECT_EQ(check.geometry.cluster_count, f.clusters) << f.size;
        EXPECT_EQ(check.geometry.root_entries, f.root_entries) << f.size;
        EXPECT_EQ(check.geometry.cluster_size, f.cluster_size) << f.size;
        EXPECT_EQ(check.geometry.DataEnd(), f.size) << f.size;
        // The media byte alone is not enough: one sector more and the same head is refused.
        EXPECT_EQ(CheckBootSector(head, f.size + 512).verdict, BootSectorVerdict::NotFat) << "another size";
        // Spoils the last of the two 0xFF bytes that follow the media byte. This has to come after
        // the checks above, which need the head whole.
        head[514] = 0x00;
        EXPECT_EQ(CheckBootSector(head, f.size).verdict, BootSectorVerdict::NotFat) << "no FAT after the media byte";
    }
}

// A small disk whose FAT the cases fill in: 20 clusters of 512 bytes.
struct ChainDisk {
    // Entries that no case links must read as 0, a free cluster: the chain into a free cluster
    // links 2 to 3 and leaves 3 as it is.
    std::unique_ptr<FatMedium> image = std::make_unique<FatMedium>();

    explicit ChainDisk(bool fat12)
    {
        image->geometry.fat12 = fat12;
        // Clusters are numbered from 2, so these are 2 to 21, and a link to 22 leaves the disk.
        image->geometry.cluster_count = 20;
        image->geometry.cluster_size = 512;
    }

    // Writes one FAT entry in the layout of the disk's type. For FAT12 the value must fit 12 bits,
    // or it would spill into the neighbouring entry.
    void Link(std::uint32_t cluster, std::uint32_t value)
    {
        unsigned char* table = image->table;
        if (!image->geometry.fat12) {
            table[2 * cluster] = static_cast<unsigned char>(value & 0xFF);
            table[2 * cluster + 1] = static_cast<unsigned char>(value >> 8);
            return;
        }
        // An entry takes a byte and a half: cluster 2 starts at byte 3 and cluster 3 at byte 4, so
        // byte 4 belongs to both.
        std::size_t at = cluster + cluster / 2;
        unsigned pair = table[at] | static_cast<unsigned>(table[at + 1]) << 8;
        // An odd cluster has the upper 12 bits of the pair, an even one the lower 12. The mask
        // keeps the four bits of the neighbour: linking 3 to 4 after 2 to 3 sets byte 4 to 0x40
        // and leaves the entry of cluster 2 at 3.
        pair = cluster % 2 != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
        table[at] = static_cast<unsigned char>(pair & 0xFF);
        table[at + 1] = static_cast<unsigned char>(pair >> 8);
    }
};

TEST(ClusterChainTest, EveryKindOfChainOnBothFats)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> links; // FAT12 values; FAT16 widens the marks
        std::uint32_t first;
        // The chain must cover this many bytes, and may be longer. Three clusters hold 1536, so
        // 1537 is a fault while 1 is none; 0 asks for no length.
        std::uint64_t size;
        const char* fault;
    } cases[] = {
        {"three clusters", {{2, 3}, {3, 4}, {4, 0xFFF}}, 2, 1536, nullptr},
        {"three clusters for less", {{2, 3}, {3, 4}, {4, 0xFFF}}, 2, 1, nullptr},
        {"a directory, of no size", {{7, 8}, {8, 0xFF8}}, 7, 0, nullptr},
        {"every end mark", {{2, 0xFF8}}, 2, 512, nullptr},
        {"the last cluster of the disk", {{21, 0xFFF}}, 21, 512, nullptr},
        {"one byte beyond the chain", {{2, 3}, {3, 4}, {4, 0xFFF}}, 2, 1537,
            "its cluster chain ends before the file does"},
        {"back to its start", {{2, 3}, {3, 4}, {4, 2}}, 2, 1536, "its cluster chain loops"},
        {"on itself", {{5, 5}}, 5, 512, "its cluster chain loops"},
        {"into a loop further on", {{2, 9}, {9, 10}, {10, 9}}, 2, 512, "its cluster chain loops"},
        {"into a free cluster", {{2, 3}}, 2, 512, "its cluster chain runs into a free cluster"},
        {"into a cluster marked bad", {{2, 3}, {3, 0xFF7}}, 2, 512, "its cluster chain runs into a cluster marked bad"},
        {"to cluster 1", {{2, 1}}, 2, 512, "its cluster chain leaves the disk"},
        {"past the last cluster", {{2, 22}}, 2, 512, "its cluster chain leaves the disk"},
        {"to a reserved value", {{2, 0xFF0}}, 2, 512, "its cluster chain leaves the disk"},
        {"from cluster 0", {}, 0, 512, "its cluster chain starts outside the disk"},
        {"from cluster 1", {}, 1, 512, "its cluster chain starts outside the disk"},
        {"from past the last cluster", {}, 22, 512, "its cluster chain starts outside the disk"},
    };
    for (bool fat12 : {true, false}) {
        for (const auto& c : cases) {
            // A new disk for each case, so that no link of an earlier one remains.
            ChainDisk disk(fat12);
            // For FAT16 the marks from 0xFF0 up get their top four bits, 0xFF7 becoming 0xFFF7;
            // left as they are, they would be plain cluster numbers past the end of the disk.
            // Links to real clusters are the same on both.
            for (auto [cluster, value] : c.links)
                disk.Link(cluster, !fat12 && value >= 0xFF0 ? value | 0xF000 : value);
            FatFailure failure;
            failure.fault = ChainFault(*disk.image, c.first, c.size);
            FatFailureText text = DescribeFatFailure(failure);
            // Null for a sound chain. The message below that prints it is built only when the
            // chain failed, and then it is set.
            const char* fault = failure.failed() ? text.bytes : nullptr;
            if (c.fault == nullptr)
                EXPECT_FALSE(failure.failed()) << c.name << (fat12 ? ", FAT12: " : ", FAT16: ") << fault;
            else
                EXPECT_STREQ(fault, c.fault) << c.name << (fat12 ? ", FAT12" : ", FAT16");
        }
    }
}

// The odd and even entries of a FAT12 share a byte: each is read as its own.
TEST(ClusterChainTest, Fat12EntriesThatShareAByte)
{
    ChainDisk disk(true);
    // Going upwards, each link rewrites the byte it shares with the one before, so an entry that
    // damaged its neighbour would break the chain.
    for (std::uint32_t cluster = 2; cluster < 21; ++cluster)
        disk.Link(cluster, cluster + 1);
    disk.Link(21, 0xFFF);
    // The chain takes in all 20 clusters, and the size asks for every one of them.
    EXPECT_EQ(ChainFault(*disk.image, 2, 20 * 512), FatFault::None);
    for (std::uint32_t cluster = 2; cluster < 21; ++cluster)
        EXPECT_EQ(NextInChain(*disk.image, cluster), cluster + 1) << cluster;
    // The end mark is handed on as 0, which is no data cluster, and not as its raw value.
    EXPECT_EQ(NextInChain(*disk.image, 21), 0u);
}

// The reader as another program uses it: a whole disk opened over a
// handle as its first FAT partition, its root listed, a file read in small
// pieces through its chain; read a second time only once the clusters
// visited are forgotten, since no cluster is read through two chains.
TEST(FatReaderTest, AHardDiskListedAndAFileReadThroughItsChain)
{
    std::string disk = test_support::ReadBytes(std::string(MIRVEL_FUZZ_DIRECTORY) + "/corpus/fat_image/hard_disk");
    // A file in memory only, so the reader gets a real handle without anything left on disk. After
    // the write its position is at the end, and nothing here sets it back.
    int handle = memfd_create("mirvel-fat-test", 0);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(write(handle, disk.data(), disk.size()), static_cast<ssize_t>(disk.size()));
    auto medium = std::make_unique<FatMedium>();
    FatFailure failure;
    ASSERT_EQ(OpenFatMedium(*medium, handle, failure), FatOpening::Opened) << DescribeFatFailure(failure).bytes;
    // The partition starts at the second sector, not at the start of the disk.
    EXPECT_EQ(medium->start, 512u);

    FatDirectory root;
    // Cluster 0 stands for the root directory, which on FAT12 and FAT16 lies outside the numbered
    // clusters.
    ASSERT_TRUE(OpenFatDirectory(*medium, root, 0, failure));
    std::vector<std::string> names;
    FatDirectoryEntry entry, first;
    while (NextFatEntry(*medium, root, entry, failure)) {
        if (!IsOrdinaryFile(entry))
            continue;
        // Must be asked before the name is added, or the first file would never be kept.
        if (names.empty())
            first = entry;
        names.push_back(std::string(ShortNameOf(entry).view()));
    }
    // The loop ends the same way after the last entry and on a failure, so only this tells a full
    // listing from a broken one.
    EXPECT_FALSE(failure.failed());
    // An assertion, since the names are indexed below.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "MSG0815.TXT");
    EXPECT_EQ(names[1], "LONG.TXT");

    // Reads until nothing more comes or an error is returned; the caller tells the two apart by
    // failure. Since 7 divides no power of two, the pieces do not line up with the ends of
    // clusters.
    auto read_whole = [&](FatFileReader& file) {
        std::string bytes;
        char piece[7];
        for (std::int64_t got; (got = ReadFatFile(file, piece, sizeof piece, failure)) > 0;)
            bytes.append(piece, static_cast<std::size_t>(got));
        return bytes;
    };
    FatFileReader file = FatFileOf(*medium, first);
    ASSERT_TRUE(OpenFatFile(file, failure));
    // The offset is used on the whole disk's bytes without adding medium->start, so the geometry's
    // offsets have to count from the start of the disk.
    std::size_t at = static_cast<std::size_t>(ClusterOffset(medium->geometry, first.first_cluster));
    // Taking one stretch of the image as the expected bytes works only because this file's
    // clusters lie one after another.
    EXPECT_EQ(read_whole(file), disk.substr(at, first.size));
    EXPECT_FALSE(failure.failed());

    // The clusters visited are remembered in the medium, not in the reader, so a new reader of the
    // same file is refused as well, already on opening.
    FatFileReader again = FatFileOf(*medium, first);
    EXPECT_FALSE(OpenFatFile(again, failure));
    EXPECT_EQ(failure.fault, FatFault::CrossLinked);
    ForgetVisitedClusters(*medium);
    // The refusal is still in failure and has to be cleared before it can speak for the second
    // reading.
    failure = FatFailure();
    ASSERT_TRUE(OpenFatFile(again, failure));
    EXPECT_EQ(read_whole(again), disk.substr(at, first.size));
    close(handle);
}

} // namespace

} // namespace mirvel
