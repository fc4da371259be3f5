// Splits a catalogue's text into lines, block by block as the reader hands
// them (each ends at a line end, so no line is ever stitched together),
// and marks the lines that hold the one literal every matching line must
// hold, so that only those are split into fields. The literal is looked
// for once in each stretch of a block, never again from a line's start.
// Where the caller gives the shape of lines it has no use for without the
// literal, those are only counted, so that most lines cost no more than
// finding their end and a look at their start.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "find/caseless_search.h"
#include "find/text_block.h"

struct ScannedLine {
    std::string_view bytes;   // without its end: the LF and the CRs before it
    std::uint64_t number = 0; // from 1
    std::uint64_t offset = 0; // where it begins in the text read
    bool too_long = false;    // longer than LongestLine: never an entry
    bool may_match = true;    // false when it lacks the literal
};

using LineVisitor = std::function<void(const ScannedLine& line)>;

// The start of a line, told by its first eight bytes: each byte b meets
// (b & mask) == value and ((b + add) & mask) == value (add must not carry
// out of a byte that meets the first), the byte at `at` is `byte`, and the
// line holds at least `length` bytes (at least eight, more than at).
struct LineStart {
    std::array<std::uint8_t, 8> mask = {}, value = {}, add = {};
    std::size_t at = 0;
    char byte = 0;
    std::size_t length = 8;
};

struct LineScanner {
    std::optional<CaselessSearch> literal;
    // Lines of this start without the literal are only counted. The shape
    // is held as words, so that it is tested in a few instructions.
    bool passes_over = false;
    std::uint64_t start_mask = 0, start_value = 0, start_add = 0;
    std::size_t start_at = 0, start_length = 0;
    char start_byte = 0;
    // The vectors every x86-64 has (SSE2), even where wider ones exist: the
    // tests take both ways.
    bool narrow_vectors = false;
    std::uint64_t number = 0;
};

// A scanner that marks the lines holding literal (ignoring case); every
// line may match when literal is empty. With pass_over and a literal, the
// lines of that start that lack the literal are only counted.
LineScanner MakeLineScanner(std::string_view literal, const std::optional<LineStart>& pass_over = std::nullopt);

// True when line starts as the scanner's lines passed over do.
bool StartsAsPassedOver(const LineScanner& scanner, std::string_view line);

// Visits the lines of block. A block of the text's end ends with its last
// line, which has no LF: CRs at the very end belong to its line end.
void ScanBlock(LineScanner& scanner, const TextBlock& block, const LineVisitor& visit);

// The lines of a whole text in memory.
void ScanText(std::string_view text, std::string_view literal, const LineVisitor& visit);
