#include "find/match/line_scanner.h"

#include <algorithm>
#include <cstring>

#include "find/match/rare_pair_bits.h"
#include "find/read/catalogue_line.h"
#include "find/read/line_ends.h"
#include "vectors/vector_dispatch.h"

namespace mirvel {

namespace {

std::string_view WithoutLineEnd(std::string_view line)
{
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

void VisitLine(LineScanner& scanner, std::string_view bytes, std::uint64_t offset, bool too_long, bool may_match,
    const LineVisitor& visit)
{
    ScannedLine line;
    line.bytes = too_long ? bytes : WithoutLineEnd(bytes);
    line.number = ++scanner.number;
    line.offset = offset;
    line.too_long = too_long;
    line.may_match = may_match && !too_long;
    scanner.stopped = !visit(line);
}

bool MayMatch(const LineScanner& scanner, std::string_view line)
{
    return !scanner.literal || FindCaseless(*scanner.literal, line, 0) != std::string_view::npos;
}

// The last line of the text, which has no LF; CRs alone are no line.
void VisitLastLine(LineScanner& scanner, std::string_view line, std::uint64_t offset, const LineVisitor& visit)
{
    std::string_view bytes = WithoutLineEnd(line);
    if (bytes.empty())
        return;
    bool too_long = bytes.size() > LongestLine;
    bool may_match = !too_long && MayMatch(scanner, bytes);
    // Passed over as a line before an LF would be.
    if (scanner.lines == ScannedLines::SkipEntriesWithoutLiteral && scanner.literal && !too_long && !may_match &&
        BeginsLikeEntry(line))
        ++scanner.number;
    else
        VisitLine(scanner, too_long ? line.substr(0, LongestLine + 1) : line, offset, too_long, may_match, visit);
}

// Every line of block from start on.
template <LineEndBitsOf Bits>
[[gnu::always_inline]] inline void ScanEveryLine(LineScanner& scanner, std::string_view block, std::size_t start,
    std::uint64_t block_offset, const LineVisitor& visit)
{
    // The next place the literal stands in this block; it is looked for
    // again only past the line that held it, so each byte is searched once.
    std::size_t next_match = 0;
    bool match_known = false;
    LineEnds ends = MakeLineEnds<Bits>(block, start);
    while (start < block.size()) {
        std::size_t end = NextLineEnd<Bits>(ends);
        if (end == std::string_view::npos) {
            VisitLastLine(scanner, block.substr(start), block_offset + start, visit);
            return;
        }
        std::string_view line = block.substr(start, end - start);
        bool too_long = WithoutLineEnd(line).size() > LongestLine;
        bool may_match = true;
        if (scanner.literal && !too_long) {
            if (!match_known || (next_match != std::string_view::npos && next_match < start)) {
                next_match = FindCaseless(*scanner.literal, block, start);
                match_known = true;
            }
            may_match = next_match != std::string_view::npos && next_match < end;
        }
        VisitLine(scanner, too_long ? line.substr(0, LongestLine + 1) : line, block_offset + start, too_long, may_match,
            visit);
        if (scanner.stopped)
            return;
        start = end + 1;
    }
}

// The lines of block from start on, where a line that begins like an entry
// and holds no candidate of the literal is only counted: the line ends and
// the candidates are found in the same 64 bytes at a time, and most lines
// are passed over with no more than their first bytes looked at.
template <ByteVector V>
[[gnu::always_inline]] inline void ScanCandidateLines(LineScanner& scanner, std::string_view block, std::size_t start,
    std::uint64_t block_offset, const LineVisitor& visit)
{
    const CaselessSearch& literal = *scanner.literal;
    if (start >= block.size())
        return;
    PairFilter<V> pair;
    SplatPair<V>(pair, literal.rare);
    std::size_t chunk = start; // where the 64 bytes of line_ends and candidates begin
    std::uint64_t line_ends = LineEndBits<V>(block, chunk), candidates = RarePairBits<V>(literal, pair, block, chunk);
    // The last candidate in the chunks passed, or none.
    std::size_t passed_candidate = std::string_view::npos;
    while (start < block.size()) {
        while (line_ends == 0) {
            if (candidates != 0)
                passed_candidate = chunk + 63 - static_cast<std::size_t>(__builtin_clzll(candidates));
            chunk += 64;
            if (chunk >= block.size()) {
                VisitLastLine(scanner, block.substr(start), block_offset + start, visit);
                return;
            }
            line_ends = LineEndBits<V>(block, chunk);
            candidates = RarePairBits<V>(literal, pair, block, chunk);
        }
        const auto end_in_chunk = static_cast<std::size_t>(__builtin_ctzll(line_ends));
        const std::size_t end = chunk + end_in_chunk;
        line_ends &= line_ends - 1;
        // The candidates of this chunk from the line's start to its end.
        std::uint64_t in_line = candidates & ((std::uint64_t {1} << end_in_chunk) - 1);
        if (start > chunk)
            in_line &= ~std::uint64_t {0} << (start - chunk);
        const bool candidate =
            in_line != 0 || (passed_candidate != std::string_view::npos && passed_candidate >= start);
        std::string_view line = block.substr(start, end - start);
        bool holds_literal = false;
        if (candidate) {
            std::string_view bytes = WithoutLineEnd(line);
            holds_literal = bytes.size() <= LongestLine && FindCaseless(literal, bytes, 0) != std::string_view::npos;
        }
        if (!holds_literal && line.size() <= LongestLine && BeginsLikeEntry(line)) {
            ++scanner.number;
        } else {
            bool too_long = WithoutLineEnd(line).size() > LongestLine;
            VisitLine(scanner, too_long ? line.substr(0, LongestLine + 1) : line, block_offset + start, too_long,
                holds_literal, visit);
            if (scanner.stopped)
                return;
        }
        start = end + 1;
    }
}

// Every line, or the candidate lines, by the vectors V.
template <ByteVector V>
[[gnu::always_inline]] inline void ScanLinesBy(LineScanner& scanner, std::string_view block, std::size_t start,
    std::uint64_t block_offset, const LineVisitor& visit)
{
    if (scanner.literal && scanner.lines == ScannedLines::SkipEntriesWithoutLiteral)
        ScanCandidateLines<V>(scanner, block, start, block_offset, visit);
    else
        ScanEveryLine<LineEndBits<V>>(scanner, block, start, block_offset, visit);
}

template <ByteVector V>
struct ScanKernel {
    [[gnu::always_inline]] static void Run(LineScanner& scanner, std::string_view block, std::size_t start,
        std::uint64_t block_offset, const LineVisitor& visit)
    {
        ScanLinesBy<V>(scanner, block, start, block_offset, visit);
    }
};

// The scan built for each path, and the one in use.
using ScanBuilds =
    PathBuilds<ScanKernel, void(LineScanner&, std::string_view, std::size_t, std::uint64_t, const LineVisitor&)>;
ScanBuilds::Function scan_by_path = ScanBuilds::Words;
KernelTable scan_table {[](VectorPath path) { scan_by_path = ScanBuilds::For(path); }};
[[maybe_unused]] const bool scan_joined = JoinDispatch(scan_table);

} // namespace

LineScanner MakeLineScanner(std::string_view literal, ScannedLines lines)
{
    LineScanner scanner;
    if (!literal.empty())
        scanner.literal = MakeCaselessSearch(literal);
    scanner.lines = lines;
    return scanner;
}

bool ScanBlockVisiting(LineScanner& scanner, const TextBlock& block, const LineVisitor& visit)
{
    if (scanner.stopped)
        return false;
    if (block.end == BlockEnd::CutLine)
        VisitLine(scanner, block.bytes.substr(0, LongestLine + 1), block.offset, true, false, visit);
    else
        scan_by_path(scanner, block.bytes, 0, block.offset, visit);
    return !scanner.stopped;
}

void ScanTextVisiting(std::string_view text, std::string_view literal, const LineVisitor& visit)
{
    LineScanner scanner = MakeLineScanner(literal);
    ScanBlockVisiting(scanner, {.bytes = text, .offset = 0, .next = text.size(), .end = BlockEnd::TextEnd}, visit);
}

} // namespace mirvel
