/*
 * Decides from the first bytes of a medium whether it holds a FAT12 or FAT16 file system, and
 * works out where its parts lie. The raw fields are read into a parameter block, tested one by
 * one, and then turned into byte offsets and a cluster count. If that fails, the medium is
 * compared with a table of DOS 1 formats, and a match goes through the same placing step. A
 * failure carries the problem and the numbers that show it.
 */
#include "fat/fat_boot_sector.h"

namespace mirvel {

namespace {

unsigned Byte(std::span<const unsigned char> head, std::size_t at) { return head[at]; }
unsigned Word(std::span<const unsigned char> head, std::size_t at)
{
    // The low byte comes first: 0x00 then 0x02 gives 0x0200, or 512. The length is not tested
    // here; the callers rely on the size test in CheckBootSector.
    return head[at] | static_cast<unsigned>(head[at + 1]) << 8;
}
std::uint32_t Long(std::span<const unsigned char> head, std::size_t at)
{
    return Word(head, at) | static_cast<std::uint32_t>(Word(head, at + 2)) << 16;
}

// The fields of the BIOS parameter block that place the file system.
struct BiosParameters {
    unsigned sector_size = 0;
    unsigned sectors_per_cluster = 0;
    unsigned reserved_sectors = 0;
    unsigned fat_count = 0;
    unsigned root_entries = 0;
    std::uint32_t total_sectors = 0;
    unsigned fat_sectors = 0;
};

BiosParameters ReadBiosParameters(std::span<const unsigned char> head)
{
    BiosParameters parameters;
    parameters.sector_size = Word(head, 11);
    parameters.sectors_per_cluster = Byte(head, 13);
    parameters.reserved_sectors = Word(head, 14);
    parameters.fat_count = Byte(head, 16);
    parameters.root_entries = Word(head, 17);
    // The 16-bit count is 0 when the count needs the 32-bit field.
    parameters.total_sectors = Word(head, 19) != 0 ? Word(head, 19) : Long(head, 32);
    parameters.fat_sectors = Word(head, 22);
    return parameters;
}

// Subtracting 1 flips the lowest set bit and those below it, so the AND is 0 only for a single
// bit: 512 & 511 is 0, but 768 & 767 is 512. Zero is excluded separately.
constexpr bool IsPowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

// What value and limit mean depends on the problem; for NoRoomForData they are the first data
// sector and the total sector count.
FatFailure Problem(BootSectorProblem problem, std::uint64_t value = 0, std::uint64_t limit = 0)
{
    FatFailure failure;
    failure.fault = FatFault::NotFat;
    failure.boot_problem = problem;
    failure.value = value;
    failure.limit = limit;
    return failure;
}

// What keeps the parameters from placing a FAT12 or FAT16 file system.
FatFailure ParameterProblem(const BiosParameters& p)
{
    // PlaceFileSystem divides by the sector size and by the sectors per cluster, so this test and
    // the next must refuse 0 before it goes on.
    if (p.sector_size < 512 || p.sector_size > 4096 || !IsPowerOfTwo(p.sector_size))
        return Problem(BootSectorProblem::SectorSize, p.sector_size);
    if (!IsPowerOfTwo(p.sectors_per_cluster) || p.sectors_per_cluster > 128)
        return Problem(BootSectorProblem::SectorsPerCluster, p.sectors_per_cluster);
    if (p.reserved_sectors == 0)
        return Problem(BootSectorProblem::NoReservedSector);
    if (p.fat_count == 0)
        return Problem(BootSectorProblem::NoFat);
    if (p.fat_sectors == 0 || p.root_entries == 0)
        return Problem(BootSectorProblem::Fat32OrNone, p.fat_sectors, p.root_entries);
    if (p.total_sectors == 0)
        return Problem(BootSectorProblem::NoSize);
    return {};
}

// The formats of DOS 1, told by the media byte that starts the FAT.
struct Dos1Format {
    unsigned media;
    std::uint64_t image_size;
    BiosParameters parameters;
};

// The parameters are filled by position, so they must keep the field order of BiosParameters.
// Total sectors times sector size equals the image size: 320 * 512 is 160 * 1024.
constexpr Dos1Format Dos1Formats[] = {
    {0xFE, 160 * 1024, {512, 1, 1, 2, 64, 320, 1}},
    {0xFC, 180 * 1024, {512, 1, 1, 2, 64, 360, 2}},
    {0xFF, 320 * 1024, {512, 2, 1, 2, 112, 640, 1}},
    {0xFD, 360 * 1024, {512, 2, 1, 2, 112, 720, 2}},
};

const BiosParameters* Dos1Parameters(std::span<const unsigned char> head, std::uint64_t image_size)
{
    // The FAT follows the single reserved sector, so its first three bytes come right after the
    // boot sector. A head that ends before them cannot match.
    if (head.size() < BootSectorSize + 3 || Byte(head, BootSectorSize + 1) != 0xFF ||
        Byte(head, BootSectorSize + 2) != 0xFF)
        return nullptr;
    for (const Dos1Format& format : Dos1Formats) {
        if (Byte(head, BootSectorSize) == format.media && image_size == format.image_size)
            return &format.parameters;
    }
    return nullptr;
}

// The largest cluster counts of FAT12 and FAT16; from 65,525 on it is FAT32.
constexpr std::uint32_t Fat12Clusters = 4084;
constexpr std::uint32_t Fat16Clusters = 65524;

// Where the file system's parts lie by the parameters, or what keeps them
// from placing one.
FatFailure PlaceFileSystem(const BiosParameters& p, FatGeometry& g)
{
    if (FatFailure problem = ParameterProblem(p); problem.failed())
        return problem;
    g.sector_size = p.sector_size;
    g.cluster_size = p.sector_size * p.sectors_per_cluster;
    // Directory entries take 32 bytes each and a part sector counts as whole: 112 entries are 3584
    // bytes, and (3584 + 511) / 512 gives 7 sectors.
    std::uint32_t root_sectors = (p.root_entries * 32 + p.sector_size - 1) / p.sector_size;
    std::uint64_t data_sector = p.reserved_sectors + std::uint64_t {p.fat_count} * p.fat_sectors + root_sectors;
    // This also keeps the subtraction below from wrapping round, as both sides are unsigned.
    if (data_sector >= p.total_sectors)
        return Problem(BootSectorProblem::NoRoomForData, data_sector, p.total_sectors);
    // Sectors left over after the last full cluster are dropped. For the 360 KB format data starts
    // at sector 1 + 2 * 2 + 7 = 12, which leaves (720 - 12) / 2 = 354 clusters.
    std::uint64_t clusters = (p.total_sectors - data_sector) / p.sectors_per_cluster;
    if (clusters == 0)
        return Problem(BootSectorProblem::NoDataCluster, p.total_sectors - data_sector);
    if (clusters > Fat16Clusters)
        return Problem(BootSectorProblem::Fat32ByClusters, clusters);
    g.cluster_count = static_cast<std::uint32_t>(clusters);
    // The cluster count alone chooses between FAT12 and FAT16.
    g.fat12 = g.cluster_count <= Fat12Clusters;
    // Entries 0 and 1 are reserved; a FAT12 entry takes a byte and a half.
    std::uint32_t entries = g.cluster_count + 2;
    // The added 1 rounds an odd half byte up: 315 clusters make 317 entries, and (951 + 1) / 2 is
    // 476 bytes.
    g.fat_bytes = g.fat12 ? (entries * 3 + 1) / 2 : entries * 2;
    // One copy of the FAT must have an entry for every cluster.
    if (g.fat_bytes > std::uint64_t {p.fat_sectors} * p.sector_size)
        return Problem(BootSectorProblem::FatTooSmall, p.fat_sectors, g.cluster_count);
    g.fat_offset = std::uint64_t {p.reserved_sectors} * p.sector_size;
    // The product is taken in 64 bits, because the largest counts with 4096-byte sectors exceed 32
    // bits.
    g.root_offset = g.fat_offset + std::uint64_t {p.fat_count} * p.fat_sectors * p.sector_size;
    g.root_entries = p.root_entries;
    g.data_offset = data_sector * p.sector_size;
    return {};
}

} // namespace

BootSectorCheck CheckBootSector(std::span<const unsigned char> head, std::uint64_t medium_size)
{
    BootSectorCheck check;
    if (head.size() < BootSectorSize)
        return check;
    // A jump to the boot code at its start, or the signature at its end.
    bool jump = head[0] == 0xEB || head[0] == 0xE9;
    bool signature = head[510] == 0x55 && head[511] == 0xAA;
    if (!jump && !signature)
        return check;
    // From here on the sector claims to be a boot sector, so a refusal comes with a problem; the
    // returns above leave the default verdict.
    check.verdict = BootSectorVerdict::NotFat;
    check.problem = PlaceFileSystem(ReadBiosParameters(head), check.geometry);
    // The table is tried only after the sector's own parameters fail, so usable ones take
    // precedence.
    const BiosParameters* dos1 = check.problem.failed() ? Dos1Parameters(head, medium_size) : nullptr;
    if (dos1 != nullptr) {
        // The failed attempt may have filled in some fields already, so the second one starts from
        // an empty geometry.
        check.geometry = FatGeometry();
        check.problem = PlaceFileSystem(*dos1, check.geometry);
    }
    if (check.problem.failed())
        return check;
    check.verdict = BootSectorVerdict::Fat;
    return check;
}

} // namespace mirvel
