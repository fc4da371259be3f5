// A search of raw code page 437 bytes for a literal, ignoring case the way
// the program upper-cases (a-z and the three umlauts).
//
// The candidate filter looks for the literal's two rarest bytes (by how
// often they occur in catalogue text), each in both spellings, at their
// distance, as many text bytes at a time as the processor's quickest vector
// holds (the path vector_paths.h chose, built by vector_dispatch.h); only positions that pass are
// compared in full. Worst case: when
// the bytes compared at failed candidates exceed 256 plus twice the text
// passed (a literal that is mostly one letter on a line of that letter),
// the rest of the text is searched by the two-way algorithm, at most two
// comparisons per text byte plus the literal. So the cost is linear in
// text plus literal, whatever either holds.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/two_way_search.h"
#include "vectors/pair_filter.h"

namespace mirvel {

struct CaselessSearch {
    std::string needle; // upper-cased
    // The positions in the needle of its two rarest bytes (the same position
    // for a needle of one byte). A text byte b may be either spelling of
    // rare byte k when b | masks[k] is values[k] (pair_filter.h).
    RarePair rare;
    TwoWayFactors factors;
};

CaselessSearch MakeCaselessSearch(std::string_view literal);

// The offset of the first occurrence in text at or after start, or npos.
std::size_t FindCaseless(const CaselessSearch& search, std::string_view text, std::size_t start = 0);

// The two-way search alone, which the filtered search turns to when its
// candidates pile up; tests check it on its own.
std::size_t FindCaselessTwoWay(const CaselessSearch& search, std::string_view text, std::size_t start = 0);

} // namespace mirvel
