// Splits a catalogue's text into lines as it comes, block by block, and
// marks the lines that hold the one literal every matching line must hold,
// so that only those are split into fields. Each byte is looked at once:
// a line across blocks is never scanned again from its start. Where no
// runs are needed, an entry without the literal is only counted, so that
// most lines cost no more than finding their end and a look at their start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "find/caseless_search.h"

// No entry or closing line comes near this; a longer line is kept only in
// its first LongestLine + 1 bytes, so that memory stays flat on any input.
inline constexpr std::size_t LongestLine = 64 * 1024;

struct ScannedLine {
    std::string_view bytes;   // without its end: the LF and the CRs before it
    std::uint64_t number = 0; // from 1
    std::uint64_t offset = 0; // where it begins in the text read
    bool too_long = false;    // longer than LongestLine: never an entry
    bool may_match = true;    // false when it lacks the literal
};

using LineVisitor = std::function<void(const ScannedLine& line)>;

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
    // The first bytes of a line that an earlier block began.
    std::string begun;
    std::uint64_t begun_offset = 0;
    bool begun_too_long = false;
    bool begun_any = false;
    std::uint64_t number = 0;
};

// A scanner that marks the lines holding literal (ignoring case); every
// line may match when literal is empty.
LineScanner MakeLineScanner(std::string_view literal, ScannedLines lines = ScannedLines::Every);

// Visits the lines that block completes; block_offset is where block stands
// in the text.
void ScanBlock(LineScanner& scanner, std::string_view block, std::uint64_t block_offset, const LineVisitor& visit);

// Visits the last line, which has no LF. CRs at the very end of the text
// belong to its line end.
void FinishScan(LineScanner& scanner, const LineVisitor& visit);

// Both at once, for a text in memory.
void ScanText(std::string_view text, std::string_view literal, const LineVisitor& visit);
