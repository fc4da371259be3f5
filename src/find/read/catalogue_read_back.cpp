// Lines read back by offset, after a pass: through two blocks of the file
// held for the purpose, or from the lines a stream kept.
#include <algorithm>
#include <optional>

#include "find/read/catalogue_reader.h"

namespace mirvel {

namespace {

// A block of lines held for reading back: some hundred entry lines, or,
// where lines are read back in no order, a little more than the longest.
constexpr std::size_t HeldBlockSize = 1 << 15;
constexpr std::size_t ShortRead = 512;

// The line at offset, without its LF, from a held block; the block used
// least lately is read anew from offset on when neither holds it whole.
std::optional<std::string_view> HeldLine(CatalogueReader& reader, std::uint64_t offset)
{
    auto in_block = [&](std::size_t index) -> std::optional<std::string_view> {
        const CatalogueReader::HeldBlock& block = reader.held[index];
        if (offset < block.offset || offset >= block.offset + block.bytes.size())
            return std::nullopt;
        std::string_view rest = std::string_view(block.bytes).substr(static_cast<std::size_t>(offset - block.offset));
        std::size_t end = rest.find('\n');
        if (end == std::string_view::npos && block.offset + block.bytes.size() < reader.end)
            return std::nullopt; // it goes on after the block
        reader.held_last = index;
        return rest.substr(0, end);
    };
    for (std::size_t index = 0; index < reader.held.size(); ++index) {
        if (std::optional<std::string_view> line = in_block(index))
            return line;
    }
    // A block that the reading goes on from is followed by a large one;
    // a line far from both (reading back in no order) takes a short read.
    std::size_t index = 1 - reader.held_last;
    std::size_t size = ShortRead;
    for (std::size_t i = 0; i < reader.held.size(); ++i) {
        std::uint64_t block_end = reader.held[i].offset + reader.held[i].bytes.size();
        if (!reader.held[i].bytes.empty() && offset >= block_end && offset - block_end < HeldBlockSize) {
            index = i;
            size = HeldBlockSize;
        }
    }
    CatalogueReader::HeldBlock& block = reader.held[index];
    block.bytes.resize(size);
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, reader.end - offset));
    block.bytes.resize(ReadCatalogueAt(reader, block.bytes.data(), want, offset));
    block.offset = offset;
    return in_block(index);
}

} // namespace

std::string_view LineAt(CatalogueReader& reader, std::uint64_t offset, std::string& buffer)
{
    std::string_view line;
    if (!reader.regular) {
        line = std::string_view(reader.kept_lines).substr(static_cast<std::size_t>(offset));
        line = line.substr(0, line.find('\n'));
    } else if (std::optional<std::string_view> held = HeldLine(reader, offset)) {
        buffer.assign(*held);
        line = buffer;
    } else {
        // A line longer than a held block.
        buffer.resize(LongestLine + 2);
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), reader.end - offset));
        std::size_t got = ReadCatalogueAt(reader, buffer.data(), want, offset);
        line = std::string_view(buffer.data(), got);
        line = line.substr(0, line.find('\n'));
    }
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

void LetHeldLinesGo(CatalogueReader& reader) { reader.held = {}; }

} // namespace mirvel
