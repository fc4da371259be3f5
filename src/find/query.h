// What the user asks for. Every condition given must hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find/catalogue_line.h"

struct Query {
    // Code page 437, upper-cased the way the program upper-cases.
    std::vector<std::string> words;                   // each somewhere in the entry line
    std::optional<std::string> from, to, route, name; // whole field, "*" and "?" as wildcards
    std::optional<std::string> subject;               // a substring of the subject
    std::optional<unsigned> first_disk, last_disk;
    std::optional<EntryKind> kind;
    CalendarDate since, until; // on the entry's date, when valid
};

// The entry line's bytes upper-cased as the program does it.
std::string UpperCased(std::string_view bytes);

// True when the entry meets every condition of the query.
bool EntryMatches(const Query& query, std::string_view line, const EntryFields& fields);

// The literal every matching line must hold somewhere, ignoring case, or
// empty; lines without it need not be split at all.
std::string_view RequiredLiteral(const Query& query);

// A day typed as YYYY-MM-DD or dd.mm.yy.
CalendarDate ParseQueryDate(std::string_view text);
