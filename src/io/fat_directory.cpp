/*
 * Reads the directories of a FAT image and follows a path through them. OpenFatDirectory sets a
 * FatDirectory at the start of the fixed root area or of a cluster chain, and NextFatEntry then
 * hands out its entries one at a time, refilling the block from the image when it runs out.
 * FindFatDirectory repeats this for each part of a path, comparing names in their padded 11-byte
 * form. The end of a directory and a failed read both come back as false; the pending error code
 * tells them apart.
 */
#include "io/fat_directory.h"

#include <cstring>

#include "text/cp437.h"
#include "text/text_helpers.h"

namespace {

constexpr std::size_t EntrySize = 32;
constexpr unsigned char NeverUsed = 0x00;
constexpr unsigned char Deleted = 0xE5;
// A name whose first byte is 0xE5 keeps 0x05 there, since 0xE5 marks deletion.
constexpr unsigned char StandsForE5 = 0x05;

// The disk's words are little-endian: bytes 34 12 give 0x1234. Reading them bytewise needs no
// alignment and works on any host.
unsigned Word(const unsigned char* bytes) { return bytes[0] | static_cast<unsigned>(bytes[1]) << 8; }

FatEntry EntryOf(const unsigned char* raw)
{
    FatEntry entry;
    std::memcpy(entry.name, raw, sizeof entry.name);
    // Turned back only here, after NextFatEntry has tested the raw byte for deletion; done
    // earlier, a live name would be skipped as deleted.
    if (entry.name[0] == StandsForE5)
        entry.name[0] = Deleted;
    entry.attributes = raw[11];
    // Bytes 20 and 21 hold the cluster's high half on FAT32 alone.
    entry.first_cluster = Word(raw + 26);
    entry.size = Word(raw + 28) | static_cast<std::uint32_t>(Word(raw + 30)) << 16;
    return entry;
}

// Loads the next piece of the directory into the block. left counts the unread bytes of the root
// area or of the current cluster, so a cluster larger than the block takes several calls. False
// means the end or a failure.
bool RefillBlock(const FatImage& image, FatDirectory& directory, FailedOperation operation)
{
    if (directory.left == 0) {
        // The root area has a fixed size and no chain to follow.
        if (directory.root)
            return false;
        directory.cluster = NextInChain(image, directory.cluster);
        if (directory.cluster == 0)
            return false;
        directory.next_offset = ClusterOffset(image.geometry, directory.cluster);
        directory.left = image.geometry.cluster_size;
    }
    // Sectors, clusters and the block all hold whole entries.
    std::size_t count = directory.left < sizeof directory.block ? directory.left : sizeof directory.block;
    if (!ReadImageExactly(image, directory.block, count, directory.next_offset, operation))
        return false;
    // The position moves only after the read has succeeded, so a failure leaves the old, used-up
    // block in place.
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
    // The split at the first dot below would turn ".." into a blank name with the extension ".".
    if (part == "..") {
        form[0] = form[1] = '.';
        return;
    }
    unsigned char bytes[MaxTextLength];
    std::size_t length = 0;
    bool utf8 = IsUtf8(part);
    while (!part.empty() && length < sizeof bytes) {
        Utf8Character character = utf8 ? DecodeUtf8(part) : Utf8Character {Utf8Status::Valid, 0, 1};
        // Text that is not UTF-8 is taken byte for byte as it stands. A character without a CP437
        // byte becomes "?", which no legal DOS name contains.
        int byte = utf8 ? Cp437ByteOf(character.code_point) : static_cast<unsigned char>(part[0]);
        bytes[length++] = UpperByte(static_cast<unsigned char>(byte < 0 ? '?' : byte));
        part.remove_prefix(character.length);
    }
    // DOS cuts a longer name to 8 characters and its extension to 3.
    std::size_t at = 0, placed = 0;
    // Runs on to the dot even when eight bytes are placed, so that the extension is still found:
    // "longfolder.data" becomes "LONGFOLD" and "DAT".
    for (; at < length && bytes[at] != '.'; ++at) {
        if (placed < 8)
            form[placed++] = bytes[at];
    }
    placed = 8;
    // Starts after the dot. Without one, at is already past length and the extension stays blank.
    for (++at; at < length && placed < sizeof form; ++at)
        form[placed++] = bytes[at];
}

// Both sides are blank-padded to 11 bytes, so no lengths are compared. The form is already in
// upper case; the entry's bytes may not be.
bool NameIs(const FatEntry& entry, const unsigned char (&form)[11])
{
    for (std::size_t i = 0; i < sizeof form; ++i) {
        if (UpperByte(entry.name[i]) != form[i])
            return false;
    }
    return true;
}

} // namespace

bool OpenFatDirectory(const FatImage& image, FatDirectory& directory, std::uint32_t first_cluster,
    std::string_view name, FailedOperation operation)
{
    directory.root = first_cluster == 0;
    directory.ended = false;
    // An empty block makes the first NextFatEntry call read from the image.
    directory.position = directory.end = 0;
    if (directory.root) {
        directory.next_offset = image.geometry.root_offset;
        // For example, 224 entries make 7168 bytes.
        directory.left = image.geometry.root_entries * static_cast<std::uint32_t>(EntrySize);
        return true;
    }
    // Walked once to its end here, the chain cannot lead the reading astray.
    if (const char* fault = ChainFault(image, first_cluster, 0)) {
        FailDamagedImage(image, operation, name, fault);
        return false;
    }
    directory.cluster = first_cluster;
    directory.next_offset = ClusterOffset(image.geometry, first_cluster);
    directory.left = image.geometry.cluster_size;
    return true;
}

bool NextFatEntry(const FatImage& image, FatDirectory& directory, FatEntry& entry, FailedOperation operation)
{
    while (!directory.ended) {
        if (directory.position == directory.end && !RefillBlock(image, directory, operation))
            return false;
        const unsigned char* raw = directory.block + directory.position;
        directory.position += EntrySize;
        // Nothing after a never-used entry counts, even if bytes follow it; ended keeps later
        // calls from reading on.
        if (raw[0] == NeverUsed) {
            directory.ended = true;
            return false;
        }
        if (raw[0] == Deleted)
            continue;
        entry = EntryOf(raw);
        return true;
    }
    return false;
}

// Only trailing blanks are cut, so a blank inside a name stays. "README  TXT" gives "README.TXT",
// and a blank extension gives no dot.
Text ShortNameOf(const FatEntry& entry)
{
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

// An empty path finds the root, as cluster 0. The chain of the directory found last is not checked
// here; that happens when it is opened.
DirectoryLookup FindFatDirectory(
    const FatImage& image, std::string_view path, std::uint32_t& first_cluster, FailedOperation operation)
{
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
        // searched still names the directory being opened here: for "A/B", the search for B opens
        // the directory "A".
        if (!OpenFatDirectory(image, directory, first_cluster, searched, operation))
            return DirectoryLookup::Failed;
        searched = std::string_view(path.data(), end);
        FatEntry entry;
        bool found = false;
        while (!found && NextFatEntry(image, directory, entry, operation)) {
            found = (entry.attributes & FatDirectoryFlag) != 0 && (entry.attributes & FatVolumeLabel) == 0 &&
                NameIs(entry, form);
        }
        // NextFatEntry gives false for a failure too. A code already pending before the call would
        // also count as one here, so callers must come with none.
        if (ErrorPending())
            return DirectoryLookup::Failed;
        if (!found)
            return DirectoryLookup::NotFound;
        // ".." of a directory in the root names the root as cluster 0.
        first_cluster = entry.first_cluster;
    }
    return DirectoryLookup::Found;
}
