// One block of a large catalogue's text, scanned on a core of its own:
// the lines that begin in it, read by offset, and its entries that meet
// the query kept until the blocks before it have been shown, so that the
// answers still come in catalogue order. Only for a pass that needs no
// runs: no line's answer depends on the lines before it, save its number.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "find/match/line_scanner.h"
#include "find/match/query.h"
#include "find/read/catalogue_reader.h"
#include "find/read/other_lines.h"

namespace mirvel {

// The lines that begin at or after begin and before end, offsets in the
// text; the last of them may run on past end.
struct BlockSpan {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// An entry of the block that met the query: its line is lines[at, at + size)
// of the block's answer.
struct FoundEntry {
    std::size_t at = 0;
    std::size_t size = 0;
    std::uint64_t number = 0; // from 1 at the block's first line
    std::uint64_t offset = 0;
};

struct BlockAnswer {
    std::string lines;
    std::vector<FoundEntry> found;
    std::uint64_t line_count = 0; // the lines that begin in the block
    OtherLines others;            // their first numbered from the block's first line
    // The file ended before the text's end that was measured: it was cut
    // short while it was read, and the text ends where it was found to.
    bool cut_short = false;
    std::exception_ptr failure; // a read that failed, after what was found before it
};

// Room for the lines of a block of block_size bytes, all found, so that
// it is made once, not grown by doubling.
void ReserveBlockAnswer(BlockAnswer& answer, std::uint64_t block_size);

// What one core keeps from block to block: its own query (a set of many
// words keeps its own marks as it looks), its own scanner and buffers.
struct BlockScratch {
    Query query;
    WordMarks marks = {};
    LineScanner scanner = {};
    std::vector<char> bytes = {};
    std::vector<char> piece = {};
    // How far past a block's end its last line is read at once; one that
    // runs on further is read on in pieces of sixteen times that.
    std::size_t read_on = 0;
};

// read_on: past a block's end, where most lines end that began in it.
BlockScratch MakeBlockScratch(const Query& query, std::size_t read_on);

// Scans the lines that begin in span into answer, which it clears first;
// a failure is kept in it, not thrown. The reader is only read from.
void ScanCatalogueBlock(const CatalogueReader& reader, BlockSpan span, BlockScratch& scratch, BlockAnswer& answer);

} // namespace mirvel
