// The lines of catalogues that have been read, read back by offset: the
// line source of the duplicates, whose groups span the catalogues. Each
// catalogue is read back through its blocks held for reading back; only
// the catalogues used most lately keep theirs, and their files open, so
// that neither memory nor open files grow with the number of catalogues.
// A catalogue let go is opened again when it is next read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "find/read/catalogue_reader.h"

namespace mirvel {

struct CatalogueLines {
    std::vector<CatalogueReader> readers = {}; // by number, in the order read
    std::vector<std::size_t> holding = {};     // the catalogues holding blocks, the one used last at the end
};

// The line at offset of the text of catalogue (its number), without its
// end; buffer holds it where it must be read. A read that fails stops the
// query with the reason.
std::string_view LineBack(CatalogueLines& lines, std::size_t catalogue, std::uint64_t offset, std::string& buffer);

} // namespace mirvel
