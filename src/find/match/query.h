// What the user asks for. Every condition given must hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find/match/caseless_search.h"
#include "find/match/word_set.h"
#include "find/read/catalogue_line.h"

namespace mirvel {

struct Query {
    // Code page 437, upper-cased the way mirvel upper-cases.
    std::vector<std::string> words; // each somewhere in the entry line
    // The whole field, "*" and "?" as wildcards.
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> route;
    std::optional<std::string> name;
    std::optional<std::string> subject; // somewhere in the subject
    std::optional<unsigned> first_disk;
    std::optional<unsigned> last_disk;
    std::optional<EntryKind> kind;
    // On the entry's date, when it has one.
    std::optional<CalendarDate> since;
    std::optional<CalendarDate> until;
    // The searches for words and subject, made once; many words are
    // looked for all at once.
    std::vector<CaselessSearch> word_searches;
    std::optional<WordSet> word_set;
    std::optional<CaselessSearch> subject_search;
};

// Makes the searches of the words and the subject, once: a word given
// twice is looked for once, and a run of stars in a pattern is one star.
void PrepareSearches(Query& query);

// True when the entry meets every condition of the query; marks is the
// caller's, for the query's word set.
bool EntryMatches(const Query& query, WordMarks& marks, std::string_view line, const EntryFields& fields);

// The literal every matching line must hold somewhere, ignoring case, or
// empty; lines without it need not be split at all.
std::string_view RequiredLiteral(const Query& query);

// The fields of a shown entry whose matched text can be marked.
enum class MarkedField { Name, From, To, Route, Subject };

struct MarkedSpan {
    std::size_t first = 0;
    std::size_t count = 0;
};

// The parts of text (the entry's field) that the query matched, in order
// and apart: a field a pattern matched whole, the words and the subject
// text wherever they stand in it. marks is the caller's, for the query's
// word set.
void MarkMatches(
    const Query& query, WordMarks& marks, MarkedField field, std::string_view text, std::vector<MarkedSpan>& spans);

} // namespace mirvel
