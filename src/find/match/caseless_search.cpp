#include "find/match/caseless_search.h"

#include <cstdint>

#include "text/text_helpers.h"
#include "vectors/pair_filter.h"
#include "vectors/vector_dispatch.h"

namespace mirvel {

namespace {

// Upper-case bytes from the commonest in a catalogue to the rarest: the
// blanks of the fixed columns, the digits of disk numbers, dates and
// callsigns, the line ends, then the letters as German and English texts
// and callsigns use them, the umlauts and the punctuation of subjects.
constexpr std::string_view CommonestFirst = " 0129E.35486\r\n7NIRSATDLHUOCMGBK-FWPVZY\x9A\x8E:/,<>\x99J\xE1X@Q()#!?'\"+"
                                            "=_&*%$;\x82";

constexpr std::array<unsigned char, 256> Ranks = [] {
    std::array<unsigned char, 256> ranks {};
    for (std::size_t byte = 0; byte < ranks.size(); ++byte)
        ranks[byte] = byte >= 0x21 && byte < 0x7F ? 3 : byte >= 0x80 ? 2 : 1;
    for (std::size_t i = 0; i < CommonestFirst.size(); ++i)
        ranks[static_cast<unsigned char>(CommonestFirst[i])] = static_cast<unsigned char>(255 - i);
    return ranks;
}();

static_assert(CommonestFirst.size() < 250, "the listed bytes rank above the rest");

// For each byte, the other byte with the same upper-case form, or the byte
// itself where case does not apply.
constexpr std::array<unsigned char, 256> OtherSpelling = [] {
    std::array<unsigned char, 256> table {};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = static_cast<unsigned char>(byte);
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        if (UpperBytes[byte] != byte) {
            table[byte] = UpperBytes[byte];
            table[UpperBytes[byte]] = static_cast<unsigned char>(byte);
        }
    }
    return table;
}();

// Full comparisons that failed may cost this many bytes plus twice the text
// passed before the search turns to the two-way algorithm. Ordinary text
// never comes near it.
constexpr std::size_t FreeWork = 256;

// One search in progress over text; the needle fits at positions below end.
struct Scan {
    const CaselessSearch& search;
    std::string_view text;
    std::size_t start;
    std::size_t end;
    std::size_t work = 0; // bytes compared at candidates that failed
};

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::size_t FindTwoWay(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    return TwoWayFind(search.needle, search.factors, text, start,
        [](char byte) { return static_cast<char>(UpperBytes[static_cast<unsigned char>(byte)]); });
}

bool MatchesAt(Scan& scan, std::size_t position)
{
    const unsigned char* at = Bytes(scan.text) + position;
    const unsigned char* needle = Bytes(scan.search.needle);
    for (std::size_t i = 0; i < scan.search.needle.size(); ++i) {
        if (UpperBytes[at[i]] != needle[i]) {
            scan.work += i + 1;
            return false;
        }
    }
    return true;
}

// Compares the candidates in bits (bit i for position base + i) in full.
// True when that settles the search, with its answer in found: a match, or
// the two-way search's answer for the rest once failures pile up.
template <typename Bits>
bool Settled(Scan& scan, std::size_t base, Bits bits, std::size_t& found)
{
    for (; bits != 0; bits &= bits - 1) {
        std::size_t position = base + static_cast<std::size_t>(__builtin_ctzll(bits));
        if (MatchesAt(scan, position)) {
            found = position;
            return true;
        }
        if (scan.work > FreeWork + 2 * (position - scan.start)) {
            found = FindTwoWay(scan.search, scan.text, position + 1);
            return true;
        }
    }
    return false;
}

std::size_t FindBytesFrom(Scan& scan, std::size_t at)
{
    const unsigned char* text = Bytes(scan.text);
    const std::size_t first_at = scan.search.rare.at[0], second_at = scan.search.rare.at[1];
    const auto first = static_cast<unsigned char>(scan.search.needle[first_at]);
    const auto second = static_cast<unsigned char>(scan.search.needle[second_at]);
    std::size_t found = std::string_view::npos;
    for (; at < scan.end; ++at) {
        if (UpperBytes[text[at + first_at]] == first && UpperBytes[text[at + second_at]] == second &&
            Settled(scan, at, 1u, found))
            return found;
    }
    return std::string_view::npos;
}

// The filtered search by the vectors V: candidate bits for V::Width
// positions at a time, then one last vector that ends where the needle
// last fits (it overlaps the one before; the positions already passed are
// masked off). A text shorter than one vector is searched byte by byte.
template <ByteVector V>
[[gnu::always_inline]] inline std::size_t FindBy(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    Scan scan {search, text, start, text.size() - search.needle.size() + 1};
    if (scan.end - start < V::Width)
        return FindBytesFrom(scan, start);
    PairFilter<V> pair;
    SplatPair<V>(pair, search.rare);
    const unsigned char* bytes = Bytes(text);
    std::size_t found = std::string_view::npos;
    std::size_t at = start;
    for (; at + V::Width <= scan.end; at += V::Width) {
        std::uint64_t bits = PairBits<V>(pair, bytes + at);
        if (bits != 0 && Settled(scan, at, bits, found))
            return found;
    }
    if (at < scan.end) {
        std::size_t base = scan.end - V::Width;
        std::uint64_t bits = PairBits<V>(pair, bytes + base) & (~std::uint64_t {0} << (at - base));
        if (bits != 0 && Settled(scan, base, bits, found))
            return found;
    }
    return std::string_view::npos;
}

template <ByteVector V>
struct FindKernel {
    [[gnu::always_inline]] static std::size_t Run(
        const CaselessSearch& search, std::string_view text, std::size_t start)
    {
        return FindBy<V>(search, text, start);
    }
};

// The search built for each path, and the one in use.
using FindBuilds = PathBuilds<FindKernel, std::size_t(const CaselessSearch&, std::string_view, std::size_t)>;
FindBuilds::Function find_by_path = FindBuilds::Words;
KernelTable find_table {[](VectorPath path) { find_by_path = FindBuilds::For(path); }};
[[maybe_unused]] const bool find_joined = JoinDispatch(find_table);

// The answers every path gives alike: true when these settle the search.
bool SettledWithoutSearch(const CaselessSearch& search, std::string_view text, std::size_t start, std::size_t& found)
{
    if (start > text.size()) {
        found = std::string_view::npos;
        return true;
    }
    if (search.needle.empty()) {
        found = start;
        return true;
    }
    if (text.size() - start < search.needle.size()) {
        found = std::string_view::npos;
        return true;
    }
    return false;
}

} // namespace

CaselessSearch MakeCaselessSearch(std::string_view literal)
{
    CaselessSearch search;
    search.needle.resize(literal.size());
    for (std::size_t i = 0; i < literal.size(); ++i)
        search.needle[i] = static_cast<char>(UpperBytes[static_cast<unsigned char>(literal[i])]);
    const std::string& needle = search.needle;
    if (!needle.empty()) {
        auto rank_at = [&](std::size_t i) { return Ranks[static_cast<unsigned char>(needle[i])]; };
        std::size_t rarest = 0;
        for (std::size_t i = 1; i < needle.size(); ++i) {
            if (rank_at(i) < rank_at(rarest))
                rarest = i;
        }
        // The second byte is another byte where the needle has one, since
        // the same byte twice filters less; else another position.
        std::size_t second = rarest == needle.size() - 1 ? 0 : needle.size() - 1;
        bool other_byte = false;
        for (std::size_t i = 0; i < needle.size(); ++i) {
            if (needle[i] != needle[rarest] && (!other_byte || rank_at(i) < rank_at(second))) {
                second = i;
                other_byte = true;
            }
        }
        search.rare.at = {rarest, second};
        for (std::size_t k = 0; k < 2; ++k) {
            auto byte = static_cast<unsigned char>(needle[search.rare.at[k]]);
            search.rare.masks[k] = static_cast<unsigned char>(byte ^ OtherSpelling[byte]);
            search.rare.values[k] = static_cast<unsigned char>(byte | search.rare.masks[k]);
        }
    }
    search.factors = FactorNeedle(needle);
    return search;
}

std::size_t FindCaseless(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    std::size_t found = std::string_view::npos;
    return SettledWithoutSearch(search, text, start, found) ? found : find_by_path(search, text, start);
}

std::size_t FindCaselessTwoWay(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    std::size_t found = std::string_view::npos;
    return SettledWithoutSearch(search, text, start, found) ? found : FindTwoWay(search, text, start);
}

} // namespace mirvel
