#include "find/caseless_search.h"

#include <cstdint>
#include <cstring>

#include "text/text_helpers.h"

namespace {

constexpr const std::array<unsigned char, 256>& FoldTable = UpperBytes;

// For each byte, the other byte with the same upper-case form, or the byte
// itself where case does not apply.
constexpr std::array<unsigned char, 256> OtherSpelling = [] {
    std::array<unsigned char, 256> table {};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = static_cast<unsigned char>(byte);
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        if (FoldTable[byte] != byte) {
            table[byte] = FoldTable[byte];
            table[FoldTable[byte]] = static_cast<unsigned char>(byte);
        }
    }
    return table;
}();

bool MatchesAt(const CaselessSearch& search, const char* at)
{
    for (std::size_t i = 0; i < search.needle.size(); ++i) {
        if (FoldTable[static_cast<unsigned char>(at[i])] != static_cast<unsigned char>(search.needle[i]))
            return false;
    }
    return true;
}

// Sixteen bytes at a time, with the compiler's vector types (SSE2 on x86-64,
// NEON on ARM): a position is a candidate only when both the needle's first
// and its last byte stand where they belong, in either spelling, which in
// text is rare enough that the rest is checked byte by byte.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t VectorSize = sizeof(Bytes16);

std::uint64_t CandidateBits(const CaselessSearch& search, const char* at)
{
    Bytes16 head;
    Bytes16 tail;
    std::memcpy(&head, at, VectorSize);
    std::memcpy(&tail, at + search.needle.size() - 1, VectorSize);
    auto both =
        ((head == search.first[0]) | (head == search.first[1])) & ((tail == search.last[0]) | (tail == search.last[1]));
    std::uint64_t halves[2];
    std::memcpy(halves, &both, sizeof halves);
    return halves[0] | halves[1];
}

} // namespace

CaselessSearch MakeCaselessSearch(std::string_view literal)
{
    CaselessSearch search;
    for (char byte : literal)
        search.needle.push_back(static_cast<char>(FoldTable[static_cast<unsigned char>(byte)]));
    if (!search.needle.empty()) {
        auto first = static_cast<unsigned char>(search.needle.front());
        auto last = static_cast<unsigned char>(search.needle.back());
        search.first = {first, OtherSpelling[first]};
        search.last = {last, OtherSpelling[last]};
    }
    return search;
}

std::size_t FindCaseless(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    const std::size_t length = search.needle.size();
    if (length == 0)
        return start <= text.size() ? start : std::string_view::npos;
    if (start > text.size() || text.size() - start < length)
        return std::string_view::npos;
    const char* bytes = text.data();
    // Positions from which a whole vector at the last byte stays in the text.
    const std::size_t end = text.size() - length + 1;
    std::size_t at = start;
    for (; at + VectorSize <= end; at += VectorSize) {
        if (CandidateBits(search, bytes + at) == 0)
            continue;
        for (std::size_t i = 0; i < VectorSize; ++i) {
            if (MatchesAt(search, bytes + at + i))
                return at + i;
        }
    }
    for (; at < end; ++at) {
        if (MatchesAt(search, bytes + at))
            return at;
    }
    return std::string_view::npos;
}
