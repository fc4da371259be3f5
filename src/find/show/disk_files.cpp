#include "find/show/disk_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/cp437.h"
#include "text/cp437_file_names.h"

namespace mirvel {

namespace {

// How many files a directory disk may hold: a whole file system named by
// mistake must not run on.
constexpr std::size_t MostFiles = 100000;

std::string HostReason(int error) { return std::strerror(error); }

std::string CatalogueName(std::string_view host_name)
{
    BoundedText<12> name = Cp437NameOf(host_name);
    std::string text(name.view());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The directory's visible names (no "." in front, as mirvel's search
// skips them) in byte order, so that several matches come in the same
// order on every machine.
bool VisibleNames(const std::string& directory, std::vector<std::string>& names, std::string& problem)
{
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        problem = fmt::format("cannot read the directory {}: {}", directory, HostReason(errno));
        return false;
    }
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    int error = errno;
    closedir(listing);
    if (error != 0) {
        problem = fmt::format("cannot read the directory {}: {}", directory, HostReason(error));
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

// The regular files of the directory (links followed) and, after them,
// those of its subdirectories in turn, breadth first: the root's files
// come first. Links to directories are not followed, so no loop is met.
bool ListDirectoryDisk(OpenedDisk& disk)
{
    struct Pending {
        std::string inside; // the path on the disk, "" for the root
        std::size_t depth;
    };
    std::vector<Pending> pending = {{"", 0}};
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const Pending directory = pending[next];
        std::string host = directory.inside.empty() ? disk.location : disk.location + "/" + directory.inside;
        std::vector<std::string> names;
        std::string& told = directory.inside.empty() ? disk.problem : disk.subdirectory_problem;
        std::string problem;
        if (!VisibleNames(host, names, problem)) {
            // A subdirectory that cannot be read hides only its own files.
            if (told.empty())
                told = problem;
            if (directory.inside.empty())
                return false;
            continue;
        }
        for (const std::string& name : names) {
            std::string inside = directory.inside.empty() ? name : directory.inside + "/" + name;
            struct stat status;
            if (lstat((host + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                if (directory.depth + 1 < DeepestDirectory)
                    pending.push_back({inside, directory.depth + 1});
                continue;
            }
            if (stat((host + "/" + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            if (disk.files.size() >= MostFiles) {
                disk.problem = fmt::format("{} holds more than {} files: it is no diskette", disk.location, MostFiles);
                return false;
            }
            disk.files.push_back({.path = inside,
                .name = CatalogueName(name),
                .size = static_cast<std::uint64_t>(status.st_size),
                .in_root = directory.inside.empty(),
                .image_file = {}});
        }
    }
    return true;
}

bool ListImageDisk(OpenedDisk& disk, int handle)
{
    disk.form = DiskForm::Image;
    disk.image = std::make_unique<ImageDisk>();
    std::vector<ImageListedFile> listed;
    if (!OpenImageDisk(*disk.image, handle, disk.location, listed, disk.problem, disk.subdirectory_problem)) {
        ReleaseImageDisk(*disk.image);
        return false;
    }
    for (ImageListedFile& file : listed)
        disk.files.push_back({.path = std::move(file.path),
            .name = std::move(file.name),
            .size = file.key.size,
            .in_root = file.in_root,
            .image_file = file.key});
    return true;
}

OpenedDisk::Identity IdentityOf(const struct stat& status)
{
    return {.device = status.st_dev,
        .inode = status.st_ino,
        .size = static_cast<std::uint64_t>(status.st_size),
        .modified_seconds = status.st_mtim.tv_sec,
        .modified_nanoseconds = status.st_mtim.tv_nsec};
}

// Reads a host file's bytes up to its first Ctrl-Z. It is opened without
// waiting (a FIFO put in its place never holds the query up) and must
// still be a regular file.
bool ReadHostText(const std::string& path, std::string& bytes, std::string& problem)
{
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) {
        problem = fmt::format("cannot open {}: {}", path, HostReason(errno));
        return false;
    }
    struct stat status;
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = fmt::format("{} is no longer a file", path);
        close(handle);
        return false;
    }
    bytes.clear();
    char block[65536];
    for (;;) {
        ssize_t got = read(handle, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            problem = fmt::format("cannot read {}: {}", path, HostReason(errno));
            close(handle);
            return false;
        }
        std::string_view read_now(block, std::min(static_cast<std::size_t>(got), MostTextBytes - bytes.size()));
        std::size_t end = read_now.find('\x1A');
        bytes.append(read_now.substr(0, end));
        if (got == 0 || end != std::string_view::npos || bytes.size() == MostTextBytes)
            break;
    }
    close(handle);
    return true;
}

} // namespace

void OpenDisk(OpenedDisk& disk, const std::string& location)
{
    disk.location = location;
    struct stat status;
    if (stat(location.c_str(), &status) != 0) {
        disk.problem = fmt::format("cannot open {}: {}", location, HostReason(errno));
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        ListDirectoryDisk(disk);
        return;
    }
    if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) {
        disk.problem = fmt::format("{} is neither a directory nor a diskette image", location);
        return;
    }
    int handle = open(location.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        disk.problem = fmt::format("cannot open {}: {}", location, HostReason(errno));
        return;
    }
    if (fstat(handle, &status) == 0)
        disk.identity = IdentityOf(status);
    ListImageDisk(disk, handle);
}

bool DiskIsHeld(const OpenedDisk& disk) { return disk.image && ImageDiskIsOpen(*disk.image); }

void ReleaseDisk(OpenedDisk& disk)
{
    if (disk.image)
        ReleaseImageDisk(*disk.image);
}

namespace {

// Names compared as DOS compares them, each byte upper-cased as DOS
// upper-cases file names: a disk mounted to show its names in lower case
// still holds the names that DOS catalogued.
bool SameDosName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return mirvel::Cp437FileNameUpper(static_cast<unsigned char>(x)) ==
            mirvel::Cp437FileNameUpper(static_cast<unsigned char>(y));
    });
}

} // namespace

std::vector<const DiskFile*> FilesNamed(const OpenedDisk& disk, std::string_view name)
{
    std::vector<const DiskFile*> found;
    for (bool root : {true, false}) {
        for (const DiskFile& file : disk.files) {
            if (file.in_root == root && SameDosName(file.name, name))
                found.push_back(&file);
        }
        if (!found.empty())
            break;
    }
    return found;
}

bool ReadDiskText(OpenedDisk& disk, const DiskFile& file, std::string& bytes, std::string& problem)
{
    if (disk.form == DiskForm::Directory)
        return ReadHostText(disk.location + "/" + file.path, bytes, problem);
    if (!ImageDiskIsOpen(*disk.image)) {
        // Let go for others, and taken up again: only the image it was.
        int handle = open(disk.location.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        if (handle < 0) {
            problem = fmt::format("cannot open {}: {}", disk.location, HostReason(errno));
            return false;
        }
        if (fstat(handle, &status) != 0 || !(IdentityOf(status) == disk.identity)) {
            close(handle);
            problem = fmt::format("{} changed while the query read it", disk.location);
            return false;
        }
        if (!ReopenImageDisk(*disk.image, handle, disk.location, problem))
            return false;
    }
    if (!ReadImageFile(*disk.image, file.image_file, file.path, bytes, problem))
        return false;
    bytes.resize(bytes.find('\x1A') == std::string::npos ? bytes.size() : bytes.find('\x1A'));
    return true;
}

} // namespace mirvel
