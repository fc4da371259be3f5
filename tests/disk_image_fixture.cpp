/*
 * Reads and patches the raw bytes of FAT12 images for the tests, and puts such images behind an
 * MBR or a loop device. The byte helpers take offsets into a whole image held in a string: a test
 * finds a directory entry with RootEntry, reads or changes its fields with WordAt and SetWord, and
 * follows or bends its cluster chain with Fat12Entry and SetFat12Entry. They do not check bounds,
 * so offsets must lie inside the image.
 */
#include "disk_image_fixture.h"

#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace mirvel {

namespace test_support {

std::vector<std::string> DiskImageTest::MdirNames(const std::string& path)
{
    // The wide listing gives the short names with their dots, and the
    // subdirectories in brackets, between the heading and the totals.
    ProcessResult listing = Mtools("mdir", {"-w", path});
    std::vector<std::string> names;
    std::istringstream lines(listing.output);
    std::string line;
    bool listed = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Directory for", 0) == 0) {
            listed = true;
            continue;
        }
        if (!listed)
            continue;
        if (line.find(" files ") != std::string::npos || line.find(" file ") != std::string::npos)
            break;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            // A subdirectory is printed as one bracketed word, so its first character is enough to
            // drop it.
            if (word.front() != '[')
                names.push_back(word);
        }
    }
    return names;
}

// The name is compared as the disk stores it, padded with blanks to 8 plus 3 and without a dot: "B
// TXT". A missing name throws, so no caller patches a wrong offset.
std::size_t DiskImageTest::RootEntry(const std::string& bytes, const std::string& name11) const
{
    for (std::size_t i = 0; i < Layout1440::RootEntries; ++i) {
        std::size_t at = Layout1440::Root + 32 * i;
        if (bytes.compare(at, 11, name11) == 0)
            return at;
    }
    throw std::runtime_error("no root entry " + name11);
}

std::string HardDiskOf(const std::string& file_system, unsigned char type)
{
    constexpr std::size_t Start = 63;
    std::string disk(Start * 512, '\0');
    std::size_t entry = 446;
    disk[entry] = '\x80';
    disk[entry + 4] = static_cast<char>(type);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            disk[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put32(entry + 8, Start);
    // The partition's length in sectors: 1474560 bytes give 2880. A remainder below 512 bytes
    // would not be counted.
    put32(entry + 12, static_cast<std::uint32_t>(file_system.size() / 512));
    disk[510] = '\x55';
    disk[511] = '\xAA';
    return disk + file_system;
}

LoopDevice::LoopDevice(const std::string& image)
{
    if (geteuid() != 0) {
        why = "loop devices are made by root alone";
        return;
    }
    ProcessOptions options;
    options.arguments = {"/usr/sbin/losetup", "--read-only", "--find", "--show", image};
    ProcessResult made = RunProgram(options);
    if (made.exit_status != 0 || made.output.empty()) {
        why = "losetup cannot make a loop device here: " + made.errors;
        return;
    }
    path = made.output.substr(0, made.output.find('\n'));
}

LoopDevice::~LoopDevice()
{
    // An empty path means the constructor made no device, so there is nothing to detach.
    if (path.empty())
        return;
    ProcessOptions options;
    options.arguments = {"/usr/sbin/losetup", "--detach", path};
    RunProgram(options);
}

void SetFat12Entry(std::string& bytes, std::size_t fat_offset, std::uint32_t cluster, std::uint32_t value)
{
    // An entry takes one and a half bytes: cluster 2 starts at byte 3, cluster 3 at byte 4, and
    // they share byte 4.
    std::size_t at = fat_offset + cluster + cluster / 2;
    auto low = static_cast<unsigned char>(bytes[at]);
    auto high = static_cast<unsigned char>(bytes[at + 1]);
    unsigned pair = low | static_cast<unsigned>(high) << 8;
    // The neighbour's four bits in the shared byte must survive: for an odd cluster, 0xABCD set to
    // 0x005 becomes 0x005D.
    pair = cluster % 2 != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
    bytes[at] = static_cast<char>(pair & 0xFF);
    bytes[at + 1] = static_cast<char>(pair >> 8 & 0xFF);
}

std::uint32_t Fat12Entry(const std::string& bytes, std::size_t fat_offset, std::uint32_t cluster)
{
    std::size_t at = fat_offset + cluster + cluster / 2;
    unsigned pair =
        static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    return cluster % 2 != 0 ? pair >> 4 : pair & 0xFFF;
}

void SetWord(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

std::uint32_t WordAt(const std::string& bytes, std::size_t at)
{
    // Without the unsigned casts, a byte from 0x80 up could be sign-extended and spoil the high
    // bits.
    return static_cast<unsigned char>(bytes[at]) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // A last line without a line end still counts: "a\nb" gives "a\n" and "b".
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

} // namespace test_support

} // namespace mirvel
