/*
 * Reads directories as a stream of 32-byte records and resolves paths with it. OpenFatDirectory
 * sets where reading starts, NextFatEntry hands out the records in use, and RefillBlock loads the
 * next block when the last is spent, stepping along the cluster chain for a subdirectory.
 * FindFatDirectory opens and scans one directory for each part of a path, comparing names in the
 * padded form that ShortFormOf builds. False from the reading functions means the end or a
 * failure, and the FatFailure tells which, so callers pass in one that is not already set.
 */
#include "fat/fat_directory.h"

#include <cstring>

#include "fat/fat_chain.h"
#include "text/cp437.h"
#include "text/cp437_file_names.h"

namespace mirvel {

namespace {

constexpr std::size_t RecordSize = 32;
constexpr unsigned char NeverUsed = 0x00;
constexpr unsigned char Deleted = 0xE5;
// A name whose first byte is 0xE5 keeps 0x05 there, since 0xE5 marks deletion.
constexpr unsigned char StandsForE5 = 0x05;

unsigned Word(const unsigned char* bytes) { return bytes[0] | static_cast<unsigned>(bytes[1]) << 8; }

// The entry a directory's 32-byte record holds.
FatDirectoryEntry EntryOfRecord(const unsigned char* record)
{
    FatDirectoryEntry entry;
    std::memcpy(entry.name, record, sizeof entry.name);
    // The translated byte equals the deletion mark, so NextFatEntry has to test the raw record
    // before it is converted here.
    if (entry.name[0] == StandsForE5)
        entry.name[0] = Deleted;
    entry.attributes = record[11];
    // Bytes 20 and 21 hold the cluster's high half on FAT32 alone.
    entry.first_cluster = Word(record + 26);
    // The size is little-endian: bytes 00 02 01 00 give 0x0200 and 0x0001, together 0x10200 or
    // 66048.
    entry.size = Word(record + 28) | static_cast<std::uint32_t>(Word(record + 30)) << 16;
    return entry;
}

// Loads the next block, at most one cluster's worth, so that a read does not run past the cluster
// into one of another chain. False with failure untouched is the plain end of the directory.
bool RefillBlock(FatMedium& medium, FatDirectory& directory, FatFailure& failure)
{
    if (directory.left == 0) {
        // The root lies in a region of fixed size and has no chain to step along.
        if (directory.root)
            return false;
        FatFault fault = FatFault::None;
        switch (StepChain(medium, directory.chain, fault)) {
        case ChainStep::Next: break;
        case ChainStep::End: return false;
        case ChainStep::Fault:
            failure = FatFailure();
            failure.fault = fault;
            return false;
        }
        directory.next_offset = ClusterOffset(medium.geometry, directory.chain.cluster);
        directory.left = medium.geometry.cluster_size;
    }
    // Sectors, clusters and the block all hold whole entries.
    std::size_t count = directory.left < sizeof directory.block ? directory.left : sizeof directory.block;
    if (!ReadMedium(medium, directory.block, count, directory.next_offset, failure))
        return false;
    // The place moves on only after a good read, so position still equals end after a failed one
    // and no stale record is handed out.
    directory.next_offset += count;
    directory.left -= static_cast<std::uint32_t>(count);
    directory.position = 0;
    directory.end = count;
    return true;
}

// The short form of one part of a path, as a directory entry holds it:
// eight bytes of name and three of extension, upper-cased, blank-padded.
void ShortFormOf(std::string_view part, unsigned char (&form)[11])
{
    std::memset(form, ' ', sizeof form);
    // The split at the first dot below would leave this name blank, so its form is written
    // directly.
    if (part == "..") {
        form[0] = form[1] = '.';
        return;
    }
    unsigned char bytes[MaxTextLength];
    std::size_t length = 0;
    // A part that is not valid UTF-8 is taken byte by byte as code page 437.
    bool utf8 = IsUtf8(part);
    while (!part.empty() && length < sizeof bytes) {
        Utf8Character character = utf8 ? DecodeUtf8(part) : Utf8Character {Utf8Status::Valid, 0, 1};
        int byte = utf8 ? Cp437ByteOf(character.code_point) : static_cast<unsigned char>(part[0]);
        // A character that code page 437 lacks becomes '?' and still takes up one place.
        bytes[length++] = Cp437FileNameUpper(static_cast<unsigned char>(byte < 0 ? '?' : byte));
        part.remove_prefix(character.length);
    }
    // DOS cuts a longer name to 8 characters and its extension to 3.
    std::size_t at = 0, placed = 0;
    // The scan goes on to the dot even when eight characters are placed, so that the extension is
    // found: "longfilename.text" becomes LONGFILE and TEX.
    for (; at < length && bytes[at] != '.'; ++at) {
        if (placed < 8)
            form[placed++] = bytes[at];
    }
    // The extension starts at place 8 however short the name is. Without a dot, at is already at
    // length and nothing more is copied.
    placed = 8;
    for (++at; at < length && placed < sizeof form; ++at)
        form[placed++] = bytes[at];
}

bool NameIs(const FatDirectoryEntry& entry, const unsigned char (&form)[11])
{
    for (std::size_t i = 0; i < sizeof form; ++i) {
        // The form is upper-cased already; the entry's bytes are too, so that a name stored in
        // lower case still matches.
        if (Cp437FileNameUpper(entry.name[i]) != form[i])
            return false;
    }
    return true;
}

} // namespace

bool OpenFatDirectory(
    FatMedium& medium, FatDirectory& directory, std::uint32_t first_cluster, FatFailure& failure, bool marks_visited)
{
    directory.root = first_cluster == 0;
    directory.ended = false;
    // Equal position and end make the first NextFatEntry load a block, and let one FatDirectory be
    // opened again for another directory.
    directory.position = directory.end = 0;
    if (directory.root) {
        directory.next_offset = medium.geometry.root_offset;
        directory.left = medium.geometry.root_entries * static_cast<std::uint32_t>(RecordSize);
        return true;
    }
    if (FatFault fault = StartChain(medium, directory.chain, first_cluster, marks_visited); fault != FatFault::None) {
        failure = FatFailure();
        failure.fault = fault;
        return false;
    }
    directory.next_offset = ClusterOffset(medium.geometry, first_cluster);
    directory.left = medium.geometry.cluster_size;
    return true;
}

bool NextFatEntry(FatMedium& medium, FatDirectory& directory, FatDirectoryEntry& entry, FatFailure& failure)
{
    while (!directory.ended) {
        if (directory.position == directory.end && !RefillBlock(medium, directory, failure))
            return false;
        const unsigned char* record = directory.block + directory.position;
        directory.position += RecordSize;
        // The end is remembered in ended, so later calls return false without looking at the
        // records behind this one.
        if (record[0] == NeverUsed) {
            directory.ended = true;
            return false;
        }
        if (record[0] == Deleted)
            continue;
        // Volume labels and pieces of long names are handed out too; the caller sorts them out by
        // their attributes.
        entry = EntryOfRecord(record);
        return true;
    }
    return false;
}

Text ShortNameOf(const FatDirectoryEntry& entry)
{
    // Only trailing blanks go: "README  " with "TXT" gives README.TXT, and a blank extension
    // leaves no dot.
    auto trimmed = [](const unsigned char* bytes, std::size_t length) {
        while (length > 0 && bytes[length - 1] == ' ')
            --length;
        return std::string_view(reinterpret_cast<const char*>(bytes), length);
    };
    Text name = trimmed(entry.name, 8);
    std::string_view extension = trimmed(entry.name + 8, 3);
    if (!extension.empty()) {
        name.append(".");
        name.append(extension);
    }
    return name;
}

DirectoryLookup FindFatDirectory(
    FatMedium& medium, std::string_view path, std::uint32_t& first_cluster, FatFailure& failure)
{
    // An empty path, or one of only slashes and ".", keeps this value and finds the root.
    first_cluster = 0;
    FatDirectory directory;
    // The path up to the directory being searched, for a message.
    std::string_view searched;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        std::string_view part(path.data() + start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        unsigned char form[11];
        ShortFormOf(part, form);
        // The lookup leaves the visited bits alone, so that it does not make a later reading of
        // the same directory look cross-linked.
        if (!OpenFatDirectory(medium, directory, first_cluster, failure, false)) {
            failure.where = searched;
            return DirectoryLookup::Failed;
        }
        searched = std::string_view(path.data(), end);
        FatDirectoryEntry entry;
        bool found = false;
        while (!found && NextFatEntry(medium, directory, entry, failure)) {
            // An ordinary file of the same name does not match, and the scan goes on. ".." is
            // looked up like other names, through the record the subdirectory holds for it.
            found = (entry.attributes & FatDirectoryFlag) != 0 && (entry.attributes & FatVolumeLabel) == 0 &&
                NameIs(entry, form);
        }
        if (failure.failed()) {
            failure.where = {};
            return DirectoryLookup::Failed;
        }
        if (!found)
            return DirectoryLookup::NotFound;
        // ".." of a directory in the root names the root as cluster 0.
        first_cluster = entry.first_cluster;
    }
    return DirectoryLookup::Found;
}

} // namespace mirvel
