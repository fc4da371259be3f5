// The catalogue as bytes: opened, measured under a shared lock, and read
// from its start as often as a query needs, mapped window by window or
// read in blocks. With output.cpp, which asks what standard output is and
// writes to it, the one place where mirvel-find calls the host: to open,
// measure, lock, map and read the catalogue, to turn a fault in a mapped
// window into a message, and to ask whether a stream is a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "find/read/text_block.h"
#include "find/read/visitor.h"

namespace mirvel {

struct CatalogueReader {
    std::string name; // for messages: the path, or "standard input"
    int handle = -1;
    bool owns_handle = false; // opened here, not standard input
    // Which file it is, however it was named.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // A regular file is read by offset, any number of times, between start
    // (standard input's offset when it came) and end (where the text ended
    // when it was measured).
    bool regular = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    // What cannot be read twice: its lines kept on the first pass, each
    // ended by LF, for the passes after it.
    bool keeps_lines = false;
    bool read_once = false;
    std::string kept_lines;
    // Lines read back by offset are taken from two blocks of the file held
    // here: read back in catalogue order (a group's first entries, and the
    // others after them), most need no read of their own.
    struct HeldBlock {
        std::string bytes;
        std::uint64_t offset = 0;
    };
    std::array<HeldBlock, 2> held;
    std::size_t held_last = 0; // the block used last, kept when the other is read anew
};

// Opens path ("-" is standard input, from where it stands). A regular file
// opened by path is measured under a shared lock: a run that holds the
// catalogue is waited for (said once on standard error when it is a
// terminal), and the lock is released as soon as the text's end is known.
// keep_lines: the query reads more than once. A catalogue that cannot be
// opened or read, or is a directory, stops the query with its path and why.
CatalogueReader OpenCatalogueReader(const std::string& path, bool keep_lines);

// Ends the query: the catalogue is no longer what an earlier reading of it
// found, cut short or rewritten.
[[noreturn]] void StopChangedCatalogue(const CatalogueReader& reader);

// Hands the text from its start in blocks that end at a line end: a mapped
// window up to its last LF, a stream's read with its last line begun
// rolled into the next; the last block is the text's end, and a line
// longer than a block comes in one of its own, cut (see text_block.h). The
// Ctrl-Z that ends DOS text is cut off either way. A read that fails, a
// file cut short while a window of it is mapped, or a stream read again
// whose lines were not kept, stops the query with the reason. Once consume
// has had enough, no block after it is read; false then.
using BlockConsumer = Visitor<TextBlock>;
bool ReadCatalogueBlocks(CatalogueReader& reader, const BlockConsumer& consume);

template <typename Consume>
bool ReadCatalogueText(CatalogueReader& reader, Consume&& consume)
{
    return ReadCatalogueBlocks(reader, VisitorOf<TextBlock>(consume));
}

// On the first pass over a stream kept for later passes: one line of it.
void KeepLine(CatalogueReader& reader, std::string_view line);

// Where the text of a pass begins: its offsets count from there.
std::uint64_t TextStart(const CatalogueReader& reader);

// The whole lines within size bytes of the text of the last pass from
// offset on, as ReadCatalogueText hands them (a longer line cut); at the
// text's end, a block of BlockEnd::TextEnd. A stream's kept lines are
// handed as they are, a file's bytes are read into buffer: a reading apart
// from the pass in progress.
TextBlock LinesAt(CatalogueReader& reader, std::uint64_t offset, std::size_t size, std::string& buffer);

// Reads at most size bytes of a regular file at offset into into; how many
// there were. A read that fails stops the query with the reason.
std::size_t ReadCatalogueAt(const CatalogueReader& reader, char* into, std::size_t size, std::uint64_t offset);

// The line that begins at offset in the text of the last pass, without its
// end. buffer holds it where it must be read. A read that fails stops the
// query with the reason.
std::string_view LineAt(CatalogueReader& reader, std::uint64_t offset, std::string& buffer);

// Lets go of the blocks held for reading lines back: the next LineAt
// reads its own.
void LetHeldLinesGo(CatalogueReader& reader);

// Opens a regular file's catalogue again, by its path, after it was let
// go, to read lines back: it must be the same file, no shorter than the
// text read, or the query ends with status 2 ("changed while it was read").
// A catalogue still open, or whose lines were kept, needs nothing.
void ReopenCatalogue(CatalogueReader& reader);

// Lets the catalogue's file go; standard input stays open.
void CloseCatalogue(CatalogueReader& reader);

// True when standard output (1) or standard error (2) is a terminal.
bool IsTerminal(int stream);

} // namespace mirvel
