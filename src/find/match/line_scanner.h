// Splits a catalogue's text into lines, block by block as the reader hands
// them (each ends at a line end, so no line is ever stitched together),
// and marks the lines that hold the one literal every matching line must
// hold, so that only those are split into fields. The literal is looked
// for once in each stretch of a block, never again from a line's start.
// Where no runs are needed, an entry without the literal is only counted,
// so that most lines cost no more than finding their end and a look at
// their start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "find/match/caseless_search.h"
#include "find/read/text_block.h"
#include "find/read/visitor.h"

namespace mirvel {

struct ScannedLine {
    std::string_view bytes;   // without its end: the LF and the CRs before it
    std::uint64_t number = 0; // from 1
    std::uint64_t offset = 0; // where it begins in the text read
    bool too_long = false;    // longer than LongestLine: never an entry
    bool may_match = true;    // false when it lacks the literal
};

// Takes each line in turn; false once it has had enough.
using LineVisitor = Visitor<ScannedLine>;

// Which lines the scanner hands on.
enum class ScannedLines {
    Every,
    // A line that begins like an entry and lacks the literal is only
    // counted: a query that needs no runs has nothing to do with it.
    SkipEntriesWithoutLiteral,
};

struct LineScanner {
    std::optional<CaselessSearch> literal;
    ScannedLines lines = ScannedLines::Every;
    std::uint64_t number = 0;
    bool stopped = false; // the visitor had enough: no line is handed on
};

// A scanner that marks the lines holding literal (ignoring case); every
// line may match when literal is empty.
LineScanner MakeLineScanner(std::string_view literal, ScannedLines lines = ScannedLines::Every);

// Visits the lines of block. A block of the text's end ends with its last
// line, which has no LF: CRs at the very end belong to its line end. False
// once the visitor had enough (then, or at an earlier block).
bool ScanBlockVisiting(LineScanner& scanner, const TextBlock& block, const LineVisitor& visit);

template <typename Visit>
bool ScanBlock(LineScanner& scanner, const TextBlock& block, Visit&& visit)
{
    return ScanBlockVisiting(scanner, block, VisitorOf<ScannedLine>(visit));
}

// The lines of a whole text in memory.
void ScanTextVisiting(std::string_view text, std::string_view literal, const LineVisitor& visit);

template <typename Visit>
void ScanText(std::string_view text, std::string_view literal, Visit&& visit)
{
    ScanTextVisiting(text, literal, VisitorOf<ScannedLine>(visit));
}

} // namespace mirvel
