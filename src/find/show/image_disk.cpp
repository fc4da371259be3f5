// Through mirvel's FAT reader: the image is only read, its directory
// tree walked once (root first, then each subdirectory in turn), and a
// file read through its chain, which the reader checks before it reads.
#include "find/show/image_disk.h"

#include <algorithm>

#include <cstring>
#include <fmt/format.h>
#include <unistd.h>
#include <unordered_set>

#include "fat/fat_chain.h"
#include "fat/fat_directory.h"
#include "fat/fat_file.h"
#include "fat/fat_medium.h"
#include "find/show/disk_limits.h"
#include "text/ascii.h"

namespace mirvel {

struct FatReading {
    mirvel::FatMedium medium;
    std::string location;
};

ImageDisk::ImageDisk() = default;
ImageDisk::~ImageDisk() { ReleaseImageDisk(*this); }

namespace {

std::string Told(const FatReading& reading, std::string_view where, const mirvel::FatFailure& failure)
{
    std::string text = mirvel::DescribeFatFailure(failure).bytes;
    if (where.empty())
        return fmt::format("{}: {}", reading.location, text);
    return fmt::format("{}: {}: {}", reading.location, where, text);
}

std::string ShortName(const mirvel::FatDirectoryEntry& entry) { return std::string(mirvel::ShortNameOf(entry).view()); }

// The medium on handle, which is closed where it is no FAT image.
bool OpenMedium(ImageDisk& image, int handle, const std::string& location, std::string& problem)
{
    image.reading = std::make_unique<FatReading>();
    FatReading& reading = *image.reading;
    reading.location = location;
    mirvel::FatFailure failure;
    switch (mirvel::OpenFatMedium(reading.medium, handle, failure)) {
    case mirvel::FatOpening::NotAMedium:
        problem = fmt::format("{} is neither a directory nor a FAT diskette image", location);
        break;
    case mirvel::FatOpening::Failed: problem = Told(reading, "", failure); break;
    case mirvel::FatOpening::Opened: reading.medium.handle = handle; return true;
    }
    close(handle);
    image.reading.reset();
    return false;
}

} // namespace

void ReleaseImageDisk(ImageDisk& image)
{
    if (image.reading && image.reading->medium.handle >= 0)
        close(image.reading->medium.handle);
    image.reading.reset();
}

bool ImageDiskIsOpen(const ImageDisk& image) { return image.reading != nullptr; }

bool ReopenImageDisk(ImageDisk& image, int handle, const std::string& location, std::string& problem)
{
    return OpenMedium(image, handle, location, problem);
}

bool OpenImageDisk(ImageDisk& image, int handle, const std::string& location, std::vector<ImageListedFile>& files,
    std::string& problem, std::string& subdirectory_problem)
{
    if (!OpenMedium(image, handle, location, problem))
        return false;
    FatReading& reading = *image.reading;
    mirvel::FatFailure failure;
    struct Pending {
        std::string path; // "" for the root
        std::uint32_t first_cluster;
        std::size_t depth;
    };
    std::vector<Pending> pending = {{"", 0, 0}};
    std::unordered_set<std::uint32_t> seen;
    auto directory = std::make_unique<mirvel::FatDirectory>();
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const Pending here = pending[next];
        // The root's damage leaves nothing to show; a subdirectory's is met
        // only by the names not found elsewhere, as a run meets it only
        // where it reads.
        std::string& told = here.path.empty() ? problem : subdirectory_problem;
        if (!mirvel::OpenFatDirectory(reading.medium, *directory, here.first_cluster, failure)) {
            if (told.empty())
                told = Told(reading, here.path, failure);
            if (here.path.empty())
                return false;
            failure = mirvel::FatFailure();
            continue;
        }
        mirvel::FatDirectoryEntry entry;
        while (mirvel::NextFatEntry(reading.medium, *directory, entry, failure)) {
            if ((entry.attributes & mirvel::FatLongNamePiece) == mirvel::FatLongNamePiece || entry.name[0] == '.')
                continue;
            std::string name = ShortName(entry);
            std::string path = here.path.empty() ? name : here.path + "/" + name;
            if ((entry.attributes & mirvel::FatDirectoryFlag) != 0) {
                if (here.depth + 1 < DeepestDirectory && entry.first_cluster != 0 &&
                    seen.insert(entry.first_cluster).second)
                    pending.push_back({path, entry.first_cluster, here.depth + 1});
                continue;
            }
            if (!mirvel::IsOrdinaryFile(entry))
                continue;
            // Catalogued as mirvel names it: a control byte as "?".
            ReplaceControlBytes(name.data(), name.size());
            files.push_back({.path = path,
                .name = name,
                .in_root = here.path.empty(),
                .key = {.first_cluster = entry.first_cluster, .size = entry.size}});
        }
        if (failure.failed()) {
            if (told.empty())
                told = Told(reading, here.path, failure);
            if (here.path.empty())
                return false;
            failure = mirvel::FatFailure();
        }
    }
    return true;
}

bool ReadImageFile(
    ImageDisk& image, ImageFileKey key, const std::string& path, std::string& bytes, std::string& problem)
{
    FatReading& reading = *image.reading;
    mirvel::FatDirectoryEntry entry;
    entry.first_cluster = key.first_cluster;
    entry.size = key.size;
    // Each text is read on its own: the clusters an earlier answer's text
    // went through (the same file, shown twice) are no damage of this one.
    // Its own loops are still met.
    mirvel::ForgetVisitedClusters(reading.medium);
    mirvel::FatFileReader file = mirvel::FatFileOf(reading.medium, entry);
    mirvel::FatFailure failure;
    bytes.clear();
    if (!mirvel::OpenFatFile(file, failure)) {
        problem = Told(reading, path, failure);
        return false;
    }
    char block[16384];
    for (;;) {
        std::int64_t got = mirvel::ReadFatFile(file, block, sizeof block, failure);
        if (got < 0) {
            problem = Told(reading, path, failure);
            return false;
        }
        if (got == 0)
            return true;
        std::string_view read_now(block, std::min(static_cast<std::size_t>(got), MostTextBytes - bytes.size()));
        std::size_t end = read_now.find('\x1A');
        bytes.append(read_now.substr(0, end));
        if (end != std::string_view::npos || bytes.size() == MostTextBytes)
            return true;
    }
}

} // namespace mirvel
