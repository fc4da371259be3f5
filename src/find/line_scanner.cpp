#include "find/line_scanner.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

#include "text/text_helpers.h"

namespace {

constexpr char CtrlZ = '\x1A';
constexpr std::size_t ReadSize = 1 << 20;

constexpr std::array<unsigned char, 256> FoldTable = [] {
    std::array<unsigned char, 256> table {};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = UpperByte(static_cast<unsigned char>(byte));
    return table;
}();

unsigned char Fold(char byte) { return FoldTable[static_cast<unsigned char>(byte)]; }

// Boyer-Moore-Horspool over raw bytes, ignoring case the way the program
// upper-cases: it looks at about one byte in the literal's length, so a
// rare word is found at the speed of the disk.
struct CaselessSearch {
    std::string needle; // upper-cased
    std::array<std::size_t, 256> shift {};

    explicit CaselessSearch(std::string_view literal)
    {
        for (char byte : literal)
            needle.push_back(static_cast<char>(Fold(byte)));
        std::array<std::size_t, 256> by_folded;
        by_folded.fill(needle.size());
        for (std::size_t i = 0; i + 1 < needle.size(); ++i)
            by_folded[static_cast<unsigned char>(needle[i])] = needle.size() - 1 - i;
        for (std::size_t byte = 0; byte < shift.size(); ++byte)
            shift[byte] = by_folded[FoldTable[byte]];
    }

    // The offset of the first occurrence in text from start, or npos.
    std::size_t Find(std::string_view text, std::size_t start) const
    {
        const std::size_t length = needle.size();
        if (length == 0)
            return start;
        const char* bytes = text.data();
        const char last = needle[length - 1];
        for (std::size_t at = start; at + length <= text.size();) {
            char tail = bytes[at + length - 1];
            if (static_cast<char>(Fold(tail)) == last) {
                std::size_t i = 0;
                while (i + 1 < length && static_cast<char>(Fold(bytes[at + i])) == needle[i])
                    ++i;
                if (i + 1 == length)
                    return at;
            }
            at += shift[static_cast<unsigned char>(tail)];
        }
        return std::string_view::npos;
    }
};

struct Scanner {
    const LineVisitor& visit;
    std::optional<CaselessSearch> search;
    std::size_t number = 0;

    // Visits the whole lines of block; the last one only when final.
    // Returns how many bytes were used.
    std::size_t Block(std::string_view block, bool final)
    {
        std::size_t next_match = search ? search->Find(block, 0) : 0;
        std::size_t start = 0;
        while (start < block.size()) {
            const void* found = std::memchr(block.data() + start, '\n', block.size() - start);
            std::size_t end = found != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(found) - block.data())
                : block.size();
            if (found == nullptr && !final)
                break;
            std::string_view line = block.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            bool may_match = !search || (next_match != std::string_view::npos && next_match < end);
            if (search && next_match != std::string_view::npos && next_match < end)
                next_match = search->Find(block, end);
            start = found != nullptr ? end + 1 : end;
            if (found == nullptr) {
                // DOS text ends at a final Ctrl-Z.
                while (!line.empty() && line.back() == CtrlZ)
                    line.remove_suffix(1);
                if (line.empty())
                    break;
            }
            visit(line, ++number, may_match);
        }
        return start;
    }
};

} // namespace

void ScanLines(std::string_view bytes, std::string_view literal, const LineVisitor& visit)
{
    Scanner scanner {visit, {}, 0};
    if (!literal.empty())
        scanner.search.emplace(literal);
    scanner.Block(bytes, true);
}

bool ScanLines(int handle, std::string_view literal, const LineVisitor& visit)
{
    Scanner scanner {visit, {}, 0};
    if (!literal.empty())
        scanner.search.emplace(literal);
    // Whole lines are handed on; a line longer than a read grows the buffer.
    std::vector<char> buffer(ReadSize);
    std::size_t held = 0;
    for (;;) {
        if (buffer.size() - held < ReadSize / 2)
            buffer.resize(buffer.size() * 2);
        ssize_t count = read(handle, buffer.data() + held, buffer.size() - held);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        held += static_cast<std::size_t>(count);
        bool final = count == 0;
        std::size_t used = scanner.Block(std::string_view(buffer.data(), held), final);
        if (final)
            return true;
        std::memmove(buffer.data(), buffer.data() + used, held - used);
        held -= used;
    }
}
