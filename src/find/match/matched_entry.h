// An entry that met the query, as the entry reader hands it to a sink.
#pragma once

#include <cstdint>
#include <string_view>

#include "find/read/catalogue_line.h"

namespace mirvel {

struct MatchedEntry {
    std::string_view line;
    const EntryFields& fields;
    std::uint64_t number = 0; // its line number, from 1
    std::uint64_t offset = 0; // where its line begins in the text read
    CalendarDate run_date;    // none for a stopped or unfinished run
};

} // namespace mirvel
