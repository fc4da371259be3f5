#include "find/parallel/block_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "find/read/catalogue_line.h"

namespace mirvel {

namespace {

// Up to size bytes at offset, fewer only where the file ends first.
std::size_t ReadFully(const CatalogueReader& reader, char* into, std::size_t size, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        std::size_t count = ReadCatalogueAt(reader, into + got, size - got, offset + got);
        if (count == 0)
            break;
        got += count;
    }
    return got;
}

std::size_t Find(std::string_view bytes, std::size_t from, char byte)
{
    if (from >= bytes.size())
        return std::string_view::npos;
    const void* found = std::memchr(bytes.data() + from, byte, bytes.size() - from);
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
}

// The line of the block that runs on past what was read, from line_begin
// (an offset in the text) with its first bytes: read on until its LF or
// the text's end, and handed as the reader hands such a line.
void ScanRunOnLine(const CatalogueReader& reader, std::uint64_t line_begin, std::string_view first_bytes,
    BlockScratch& scratch, BlockAnswer& answer, const LineVisitor& visit)
{
    LongLine line = StartLongLine(line_begin);
    TakeLongLine(line, first_bytes);
    std::uint64_t at = line_begin + first_bytes.size();
    const std::size_t piece_size = 16 * scratch.read_on;
    scratch.piece.resize(piece_size);
    for (;;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, reader.end - at));
        const std::size_t got = want == 0 ? 0 : ReadFully(reader, scratch.piece.data(), want, at);
        const std::size_t end = TakeLongLine(line, std::string_view(scratch.piece.data(), got));
        if (end != std::string_view::npos) {
            ScanBlock(scratch.scanner, LongLineBlock(line, false), visit);
            return;
        }
        if (got < want || at + got >= reader.end) {
            answer.cut_short = got < want;
            ScanBlock(scratch.scanner, LongLineBlock(line, true), visit);
            return;
        }
        at += got;
    }
}

void ScanSpan(
    const CatalogueReader& reader, BlockSpan span, BlockScratch& scratch, BlockAnswer& answer, const LineVisitor& visit)
{
    // From the byte before the span, to know whether a line begins at its
    // start; on past its end, where its last line most likely ends.
    const std::uint64_t from = span.begin > reader.start ? span.begin - 1 : span.begin;
    const std::uint64_t until = std::min(reader.end, span.end + scratch.read_on);
    const std::size_t want = static_cast<std::size_t>(until - from);
    scratch.bytes.resize(want);
    const std::size_t got = ReadFully(reader, scratch.bytes.data(), want, from);
    // Cut short since it was measured: the text ends where the file does.
    // That ends the pass only where it ends this block's lines, not where
    // it is found past them, in the lines of the blocks after it.
    const bool cut = got < want;
    const std::string_view bytes(scratch.bytes.data(), got);
    const bool text_ends = cut || until == reader.end;

    std::size_t first = 0;
    if (from < span.begin) {
        first = Find(bytes, 0, '\n');
        if (first == std::string_view::npos) {
            answer.cut_short = cut;
            return;
        }
        ++first;
    }
    const std::size_t span_end = static_cast<std::size_t>(span.end - from);
    if (first >= span_end)
        return;
    if (first >= bytes.size()) {
        answer.cut_short = cut;
        return;
    }
    // The last line that begins in the span ends at the first LF from the
    // span's last byte on.
    const std::size_t last_end = Find(bytes, span_end - 1, '\n');
    if (last_end != std::string_view::npos) {
        ScanBlock(scratch.scanner,
            {.bytes = bytes.substr(first, last_end + 1 - first),
                .offset = from + first,
                .next = from + last_end + 1,
                .end = BlockEnd::LineEnd},
            visit);
        return;
    }
    if (text_ends) {
        answer.cut_short = cut;
        ScanBlock(scratch.scanner,
            {.bytes = bytes.substr(first), .offset = from + first, .next = from + got, .end = BlockEnd::TextEnd},
            visit);
        return;
    }
    // The last line runs on past what was read: the lines before it, then it.
    const void* before = span_end - 1 > first ? memrchr(bytes.data() + first, '\n', span_end - 1 - first) : nullptr;
    std::size_t run_on = first;
    if (before != nullptr) {
        run_on = static_cast<std::size_t>(static_cast<const char*>(before) - bytes.data()) + 1;
        ScanBlock(scratch.scanner,
            {.bytes = bytes.substr(first, run_on - first),
                .offset = from + first,
                .next = from + run_on,
                .end = BlockEnd::LineEnd},
            visit);
    }
    ScanRunOnLine(reader, from + run_on, bytes.substr(run_on), scratch, answer, visit);
}

} // namespace

void ReserveBlockAnswer(BlockAnswer& answer, std::uint64_t block_size)
{
    // The last line may run on past the block; one longer than LongestLine
    // is no entry.
    answer.lines.reserve(static_cast<std::size_t>(block_size) + LongestLine);
}

BlockScratch MakeBlockScratch(const Query& query, std::size_t read_on)
{
    BlockScratch scratch {.query = query, .read_on = std::max<std::size_t>(read_on, 1)};
    scratch.scanner = MakeLineScanner(RequiredLiteral(scratch.query), ScannedLines::SkipEntriesWithoutLiteral);
    return scratch;
}

void ScanCatalogueBlock(const CatalogueReader& reader, BlockSpan span, BlockScratch& scratch, BlockAnswer& answer)
{
    answer.lines.clear();
    answer.found.clear();
    answer.others = {};
    answer.cut_short = false;
    answer.failure = nullptr;
    scratch.scanner.number = 0;
    // As the pass without runs reads each line (entry_reader.cpp): closing
    // lines pass, other lines are counted, and only an entry that holds the
    // literal is split and asked.
    auto visit_line = [&](const ScannedLine& line) {
        LineKind kind = line.too_long ? LineKind::Other : ClassifyCatalogueLine(line.bytes);
        if (kind == LineKind::Closing)
            return;
        if (kind == LineKind::Other) {
            if (answer.others.count++ == 0)
                answer.others.first = line.number;
            return;
        }
        if (!line.may_match)
            return;
        EntryFields fields = ParseEntry(line.bytes);
        if (!EntryMatches(scratch.query, scratch.marks, line.bytes, fields))
            return;
        answer.found.push_back(
            {.at = answer.lines.size(), .size = line.bytes.size(), .number = line.number, .offset = line.offset});
        answer.lines.append(line.bytes);
    };
    const LineVisitor visit = VisitorOf<ScannedLine>(visit_line);
    try {
        ScanSpan(reader, span, scratch, answer, visit);
    } catch (...) {
        answer.failure = std::current_exception();
    }
    answer.line_count = scratch.scanner.number;
}

} // namespace mirvel
