/*
 * Finds a literal in a text regardless of case by looking for two chosen bytes of it at their
 * places and comparing the whole needle only where both stand. A search is prepared once, with the
 * needle upper-cased and the two bytes picked by rank, and is then only read. Both search
 * functions settle the trivial cases first, because the finders behind them count on a needle that
 * is not empty and fits at least once after start. The finders differ in how many positions they
 * test at a time. Those that test byte pairs tally failed comparisons and leave the rest of the
 * text to the two-way search once the tally grows too large.
 */
#include "find/caseless_search.h"

#include <cstdint>

#include "text/text_helpers.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Upper-case bytes from the commonest in a catalogue to the rarest: the
// blanks of the fixed columns, the digits of disk numbers, dates and
// callsigns, the line ends, then the letters as German and English texts
// and callsigns use them, the umlauts and the punctuation of subjects.
constexpr std::string_view CommonestFirst = " 0129E.35486\r\n7NIRSATDLHUOCMGBK-FWPVZY\x9A\x8E:/,<>\x99J\xE1X@Q()#!?'\"+"
                                            "=_&*%$;\x82";

// A lower rank means a rarer byte, hence a better one to search for. Only upper-case forms are
// looked up here, since the needle is upper-cased before it is ranked.
constexpr std::array<unsigned char, 256> Ranks = [] {
    std::array<unsigned char, 256> ranks {};
    for (std::size_t byte = 0; byte < ranks.size(); ++byte)
        ranks[byte] = byte >= 0x21 && byte < 0x7F ? 3 : byte >= 0x80 ? 2 : 1;
    // The place in the list becomes the rank: the blank at 0 gets 255, the digit 0 at 1 gets 254.
    for (std::size_t i = 0; i < CommonestFirst.size(); ++i)
        ranks[static_cast<unsigned char>(CommonestFirst[i])] = static_cast<unsigned char>(255 - i);
    return ranks;
}();

// With at most 249 bytes listed, the last one ranks no lower than 255 - 248 = 7, still above the
// 3, 2 and 1 given to unlisted bytes.
static_assert(CommonestFirst.size() < 250, "the listed bytes rank above the rest");

// For each byte, the other byte with the same upper-case form, or the byte
// itself where case does not apply.
constexpr std::array<unsigned char, 256> OtherSpelling = [] {
    std::array<unsigned char, 256> table {};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = static_cast<unsigned char>(byte);
    // Pairs are entered both ways: for 'a', entry 61h becomes 41h and entry 41h becomes 61h. An
    // upper-case byte has room for one partner only; if two bytes shared an upper-case form, the
    // later would replace the earlier and the vector finders would miss it.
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
    // Held by reference, so the search must outlive the scan.
    const CaselessSearch& search;
    std::string_view text;
    // Where the search began: the allowance for failed comparisons grows with the distance from
    // here.
    std::size_t start;
    std::size_t end;
    std::size_t work = 0; // bytes compared at candidates that failed
};

// Unsigned, because the bytes index tables of 256 entries and a plain char from 80h up may be
// negative.
const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Only the text is folded on the way; the needle is already upper case, and its factors were
// computed from that form.
std::size_t FindTwoWay(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    return TwoWayFind(search.needle, search.factors, text, start,
        [](char byte) { return static_cast<char>(UpperBytes[static_cast<unsigned char>(byte)]); });
}

// The position must be below scan.end, or the loop would read past the text.
bool MatchesAt(Scan& scan, std::size_t position)
{
    const unsigned char* at = Bytes(scan.text) + position;
    const unsigned char* needle = Bytes(scan.search.needle);
    for (std::size_t i = 0; i < scan.search.needle.size(); ++i) {
        if (UpperBytes[at[i]] != needle[i]) {
            // A mismatch at index i has cost i + 1 comparisons, so even one at the first byte
            // counts. A match adds nothing, as it ends the search.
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
    // Clearing the lowest set bit each time takes the candidates from left to right, so the first
    // match found is the leftmost. With base 32 and bits 10100b, positions 34 and 36 are tried in
    // that order.
    for (; bits != 0; bits &= bits - 1) {
        std::size_t position = base + static_cast<std::size_t>(__builtin_ctzll(bits));
        if (MatchesAt(scan, position)) {
            found = position;
            return true;
        }
        // At 100 bytes past the start, the limit is 256 + 200 = 456 compared bytes. Going on from
        // position + 1 loses nothing: every earlier position has failed either the two-byte test
        // or the full comparison.
        if (scan.work > FreeWork + 2 * (position - scan.start)) {
            found = FindTwoWay(scan.search, scan.text, position + 1);
            return true;
        }
    }
    return false;
}

// Tests one position at a time, and also serves the vector finders when fewer positions remain
// than a vector holds. The text is folded here, so one spelling of each byte is enough.
std::size_t FindBytesFrom(Scan& scan, std::size_t at)
{
    const unsigned char* text = Bytes(scan.text);
    const std::size_t first_at = scan.search.rare_at[0], second_at = scan.search.rare_at[1];
    const auto first = static_cast<unsigned char>(scan.search.needle[first_at]);
    const auto second = static_cast<unsigned char>(scan.search.needle[second_at]);
    std::size_t found = std::string_view::npos;
    for (; at < scan.end; ++at) {
        // The single bit stands for position at itself. When Settled returns true, found is final
        // even if it is npos, since the two-way search has then covered the rest.
        if (UpperBytes[text[at + first_at]] == first && UpperBytes[text[at + second_at]] == second &&
            Settled(scan, at, 1u, found))
            return found;
    }
    return std::string_view::npos;
}

std::size_t FindBytes(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    // The end is one past the last position that fits: 10 bytes of text and a needle of 3 give 8,
    // so 7 is the last one tried. The subtraction cannot wrap, because needles longer than the
    // remaining text are settled beforehand.
    Scan scan {search, text, start, text.size() - search.needle.size() + 1};
    return FindBytesFrom(scan, start);
}

#if defined(__x86_64__)

// The vector loops: a vector of candidate bits for width positions at a
// time, then one last vector that ends where the needle last fits (it
// overlaps the one before; the positions already passed are masked off).

std::size_t FindSse2(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    constexpr std::size_t Width = 16;
    Scan scan {search, text, start, text.size() - search.needle.size() + 1};
    // The last vector starts at end - Width, which would lie before start if there were fewer
    // positions than this.
    if (scan.end - start < Width)
        return FindBytesFrom(scan, start);
    const auto& spellings = search.rare_spellings;
    // Comparing with both spellings saves folding the text. Where case does not apply the two are
    // equal and the second comparison changes nothing.
    const __m128i first_a = _mm_set1_epi8(static_cast<char>(spellings[0][0]));
    const __m128i first_b = _mm_set1_epi8(static_cast<char>(spellings[0][1]));
    const __m128i second_a = _mm_set1_epi8(static_cast<char>(spellings[1][0]));
    const __m128i second_b = _mm_set1_epi8(static_cast<char>(spellings[1][1]));
    const unsigned char* first_bytes = Bytes(text) + search.rare_at[0];
    const unsigned char* second_bytes = Bytes(text) + search.rare_at[1];
    auto candidates = [&](std::size_t at) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_bytes + at));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second_bytes + at));
        __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(first, first_a), _mm_cmpeq_epi8(first, first_b)),
            _mm_or_si128(_mm_cmpeq_epi8(second, second_a), _mm_cmpeq_epi8(second, second_b)));
        // Each lane that hit is all ones, and its top bit becomes one bit of the mask: bit i
        // stands for position at + i.
        return static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
    };
    std::size_t found = std::string_view::npos;
    std::size_t at = start;
    // With at + Width no greater than end, both loads stay inside the text, as each rare offset is
    // at most the needle's size less one.
    for (; at + Width <= scan.end; at += Width) {
        std::uint32_t bits = candidates(at);
        if (bits != 0 && Settled(scan, at, bits, found))
            return found;
    }
    if (at < scan.end) {
        std::size_t base = scan.end - Width;
        // With start 0 and end 20, the loop covers 0 to 15 and leaves at = 16; base is 4, and the
        // shift by 12 keeps only positions 16 to 19. Without it, candidates that already failed
        // would be compared and charged to the work again.
        std::uint32_t bits = candidates(base) & (~0u << (at - base));
        if (bits != 0 && Settled(scan, base, bits, found))
            return found;
    }
    return std::string_view::npos;
}

// The candidate bits of 32 positions from at; a function of its own, since a
// lambda would not be compiled for AVX2.
__attribute__((target("avx2"))) inline std::uint32_t Avx2Candidates(
    const unsigned char* first_bytes, const unsigned char* second_bytes, const CaselessSearch& search, std::size_t at)
{
    const auto& spellings = search.rare_spellings;
    __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first_bytes + at));
    __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second_bytes + at));
    __m256i first_hit = _mm256_or_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8(static_cast<char>(spellings[0][0]))),
        _mm256_cmpeq_epi8(first, _mm256_set1_epi8(static_cast<char>(spellings[0][1]))));
    __m256i second_hit =
        _mm256_or_si256(_mm256_cmpeq_epi8(second, _mm256_set1_epi8(static_cast<char>(spellings[1][0]))),
            _mm256_cmpeq_epi8(second, _mm256_set1_epi8(static_cast<char>(spellings[1][1]))));
    // The intrinsic returns a signed int; the cast keeps a hit in lane 31 from being sign-extended
    // when the bits are widened to 64.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(first_hit, second_hit)));
}

// May run only on a processor with AVX2, which FinderFor checks before handing it out.
__attribute__((target("avx2"))) std::size_t FindAvx2(
    const CaselessSearch& search, std::string_view text, std::size_t start)
{
    constexpr std::size_t Width = 32;
    Scan scan {search, text, start, text.size() - search.needle.size() + 1};
    if (scan.end - start < Width)
        return FindBytesFrom(scan, start);
    const unsigned char* first_bytes = Bytes(text) + search.rare_at[0];
    const unsigned char* second_bytes = Bytes(text) + search.rare_at[1];
    std::size_t found = std::string_view::npos;
    std::size_t at = start;
    for (; at + Width <= scan.end; at += Width) {
        std::uint32_t bits = Avx2Candidates(first_bytes, second_bytes, search, at);
        if (bits != 0 && Settled(scan, at, bits, found))
            return found;
    }
    if (at < scan.end) {
        std::size_t base = scan.end - Width;
        std::uint32_t bits = Avx2Candidates(first_bytes, second_bytes, search, base) & (~0u << (at - base));
        if (bits != 0 && Settled(scan, base, bits, found))
            return found;
    }
    return std::string_view::npos;
}

// The same with 64 positions at a time, where the processor has AVX-512BW.
__attribute__((target("avx512bw"))) std::size_t FindAvx512(
    const CaselessSearch& search, std::string_view text, std::size_t start)
{
    constexpr std::size_t Width = 64;
    Scan scan {search, text, start, text.size() - search.needle.size() + 1};
    // Fewer than 64 positions go straight to the byte loop, not to a narrower vector.
    if (scan.end - start < Width)
        return FindBytesFrom(scan, start);
    const auto& spellings = search.rare_spellings;
    const __m512i first_a = _mm512_set1_epi8(static_cast<char>(spellings[0][0]));
    const __m512i first_b = _mm512_set1_epi8(static_cast<char>(spellings[0][1]));
    const __m512i second_a = _mm512_set1_epi8(static_cast<char>(spellings[1][0]));
    const __m512i second_b = _mm512_set1_epi8(static_cast<char>(spellings[1][1]));
    const unsigned char* first_bytes = Bytes(text) + search.rare_at[0];
    const unsigned char* second_bytes = Bytes(text) + search.rare_at[1];
    std::size_t found = std::string_view::npos;
    std::size_t at = start;
    for (; at + Width <= scan.end; at += Width) {
        __m512i first = _mm512_loadu_si512(first_bytes + at);
        __m512i second = _mm512_loadu_si512(second_bytes + at);
        // These comparisons yield 64-bit masks directly, so no separate step gathers the lanes.
        std::uint64_t bits = (_mm512_cmpeq_epi8_mask(first, first_a) | _mm512_cmpeq_epi8_mask(first, first_b)) &
            (_mm512_cmpeq_epi8_mask(second, second_a) | _mm512_cmpeq_epi8_mask(second, second_b));
        if (bits != 0 && Settled(scan, at, bits, found))
            return found;
    }
    if (at < scan.end) {
        std::size_t base = scan.end - Width;
        __m512i first = _mm512_loadu_si512(first_bytes + base);
        __m512i second = _mm512_loadu_si512(second_bytes + base);
        std::uint64_t bits = (_mm512_cmpeq_epi8_mask(first, first_a) | _mm512_cmpeq_epi8_mask(first, first_b)) &
            (_mm512_cmpeq_epi8_mask(second, second_a) | _mm512_cmpeq_epi8_mask(second, second_b));
        // The one being shifted must be 64 bits wide, as the shift can reach 63. With start 0 and
        // end 100, base is 36 and at is 64, so the shift by 28 leaves positions 64 to 99.
        bits &= ~std::uint64_t {0} << (at - base);
        if (bits != 0 && Settled(scan, base, bits, found))
            return found;
    }
    return std::string_view::npos;
}

#endif

using Finder = std::size_t (*)(const CaselessSearch&, std::string_view, std::size_t);

// A path the processor or platform lacks falls back to FindBytes, so the caller still gets the
// right answer, only by another route.
Finder FinderFor(CaselessPath path)
{
    switch (path) {
    case CaselessPath::TwoWay: return FindTwoWay;
    case CaselessPath::Bytes: return FindBytes;
#if defined(__x86_64__)
    // SSE2 belongs to every x86-64 processor, so it needs no check.
    case CaselessPath::Sse2: return FindSse2;
    case CaselessPath::Avx2: return __builtin_cpu_supports("avx2") ? FindAvx2 : FindBytes;
    case CaselessPath::Avx512: return __builtin_cpu_supports("avx512bw") ? FindAvx512 : FindBytes;
#else
    case CaselessPath::Sse2:
    case CaselessPath::Avx2:
    case CaselessPath::Avx512: return FindBytes;
#endif
    }
    return FindBytes;
}

Finder WidestFinder()
{
#if defined(__x86_64__)
    // Has the processor's features read before they are asked about, which matters if the first
    // search runs during static initialisation.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return FinderFor(CaselessPath::Avx512);
    return FinderFor(__builtin_cpu_supports("avx2") ? CaselessPath::Avx2 : CaselessPath::Sse2);
#else
    return FinderFor(CaselessPath::Bytes);
#endif
}

// The answers every path gives alike: true when these settle the search.
bool SettledWithoutSearch(const CaselessSearch& search, std::string_view text, std::size_t start, std::size_t& found)
{
    // Must come first: the subtraction further down would wrap if start lay past the end.
    if (start > text.size()) {
        found = std::string_view::npos;
        return true;
    }
    // An empty needle is found at start itself, even when start equals the text's size.
    if (search.needle.empty()) {
        found = start;
        return true;
    }
    // With 5 bytes of text, start 3 and a needle of 3, only 2 bytes remain, so there is no match.
    // Past this test at least one position fits, which the finders' end calculation needs.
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
            // Strictly less, so among equally rare bytes the first is kept.
            if (rank_at(i) < rank_at(rarest))
                rarest = i;
        }
        // The second byte is another byte where the needle has one, since
        // the same byte twice filters less; else another position.
        std::size_t second = rarest == needle.size() - 1 ? 0 : needle.size() - 1;
        bool other_byte = false;
        for (std::size_t i = 0; i < needle.size(); ++i) {
            // The first differing byte replaces the default position whatever its rank; after that
            // only a rarer one does. For "disk" the ranks are D 234, I 239, S 237 and K 225, so K
            // at 3 is the rarest and D at 0 the second. "AAA" has no other byte and keeps
            // positions 0 and 2; a needle of one byte uses position 0 twice.
            if (needle[i] != needle[rarest] && (!other_byte || rank_at(i) < rank_at(second))) {
                second = i;
                other_byte = true;
            }
        }
        // The rarest goes first, so the byte loop usually rejects a position after one look.
        search.rare_at = {rarest, second};
        for (std::size_t k = 0; k < 2; ++k) {
            auto byte = static_cast<unsigned char>(needle[search.rare_at[k]]);
            search.rare_spellings[k] = {byte, OtherSpelling[byte]};
        }
    }
    // Computed from the upper-cased needle, the same one the two-way search compares the folded
    // text with.
    search.factors = FactorNeedle(needle);
    return search;
}

std::size_t FindCaseless(const CaselessSearch& search, std::string_view text, std::size_t start)
{
    // The processor is asked once, on the first call; later calls reuse the chosen finder, and C++
    // makes this initialisation safe between threads.
    static const Finder widest = WidestFinder();
    std::size_t found = std::string_view::npos;
    return SettledWithoutSearch(search, text, start, found) ? found : widest(search, text, start);
}

// Tells whether FinderFor would run the named path itself or put FindBytes in its place.
bool CaselessPathAvailable(CaselessPath path)
{
    switch (path) {
    case CaselessPath::TwoWay:
    case CaselessPath::Bytes: return true;
#if defined(__x86_64__)
    case CaselessPath::Sse2: return true;
    case CaselessPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
    case CaselessPath::Avx512: __builtin_cpu_init(); return __builtin_cpu_supports("avx512bw");
#else
    case CaselessPath::Sse2:
    case CaselessPath::Avx2:
    case CaselessPath::Avx512: return false;
#endif
    }
    return false;
}

// Picks the finder anew on each call from the path named, while the trivial cases are settled just
// as in FindCaseless, so the paths can be compared with one another.
std::size_t FindCaselessBy(CaselessPath path, const CaselessSearch& search, std::string_view text, std::size_t start)
{
    std::size_t found = std::string_view::npos;
    return SettledWithoutSearch(search, text, start, found) ? found : FinderFor(path)(search, text, start);
}
