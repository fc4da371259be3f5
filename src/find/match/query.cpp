#include "find/match/query.h"

#include <algorithm>
#include <numeric>

#include "text/text_helpers.h"
#include "text/wildcards.h"

namespace mirvel {

namespace {

bool Contains(const CaselessSearch& search, std::string_view text)
{
    return FindCaseless(search, text, 0) != std::string_view::npos;
}

// Every character of the field is literal: a "*" or "?" in it folds to the
// NUL byte, which no typed pattern holds, so that only the pattern's own
// wildcards stand for it.
char FoldFieldByte(char c)
{
    if (c == '*' || c == '?')
        return '\0';
    return static_cast<char>(UpperBytes[static_cast<unsigned char>(c)]);
}

// A pattern on a field the entry's kind has; a field it lacks never matches.
bool FieldMatches(const std::optional<std::string>& pattern, bool kind_has_field, std::string_view field)
{
    return !pattern || (kind_has_field && MatchesWildcards(*pattern, field, FoldFieldByte));
}

bool HasAddresses(EntryKind kind) { return kind != EntryKind::Cluster; }

int DateSerialOf(const CalendarDate& date) { return DateSerial(date); }

// Up to this many words, each is looked for on its own, a quicker search
// than the set's; more are looked for all at once.
constexpr std::size_t WordsSearchedApart = 8;

// A run of stars matches what one star matches.
void CollapseStars(std::optional<std::string>& pattern)
{
    if (!pattern)
        return;
    auto stars = [](char a, char b) { return a == '*' && b == '*'; };
    pattern->erase(std::unique(pattern->begin(), pattern->end(), stars), pattern->end());
}

// The words in the order given, each once; sorted to find the repeats,
// which no words can make slow.
void FoldRepeatedWords(std::vector<std::string>& words)
{
    std::vector<std::size_t> order(words.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return words[a] < words[b]; });
    std::vector<bool> repeated(words.size(), false);
    for (std::size_t i = 1; i < order.size(); ++i)
        repeated[order[i]] = words[order[i]] == words[order[i - 1]];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (repeated[i])
            continue;
        if (kept != i)
            words[kept] = std::move(words[i]);
        ++kept;
    }
    words.resize(kept);
}

} // namespace

void PrepareSearches(Query& query)
{
    for (std::optional<std::string>* pattern : {&query.from, &query.to, &query.route, &query.name})
        CollapseStars(*pattern);
    FoldRepeatedWords(query.words);
    query.word_searches.clear();
    for (const std::string& word : query.words)
        query.word_searches.push_back(MakeCaselessSearch(word));
    query.word_set.reset();
    if (query.words.size() > WordsSearchedApart)
        query.word_set = MakeWordSet(query.words);
    if (query.subject)
        query.subject_search = MakeCaselessSearch(*query.subject);
}

bool EntryMatches(const Query& query, WordMarks& marks, std::string_view line, const EntryFields& fields)
{
    if (query.kind && *query.kind != fields.kind)
        return false;
    if (query.first_disk && (fields.disk < *query.first_disk || fields.disk > *query.last_disk))
        return false;
    if (!FieldMatches(query.from, HasAddresses(fields.kind), fields.from) ||
        !FieldMatches(query.to, HasAddresses(fields.kind), fields.to) ||
        !FieldMatches(query.route, fields.kind == EntryKind::Mail, fields.route) ||
        !FieldMatches(query.name, true, fields.name))
        return false;
    if (query.since || query.until) {
        // An entry without a date that exists is on no day.
        if (!IsRealDate(fields.day) || (query.since && DateSerialOf(fields.day) < DateSerialOf(*query.since)) ||
            (query.until && DateSerialOf(fields.day) > DateSerialOf(*query.until)))
            return false;
    }
    if (query.subject_search && !Contains(*query.subject_search, fields.subject_area))
        return false;
    if (query.word_set)
        return HoldsEveryWord(*query.word_set, marks, line);
    for (const CaselessSearch& word : query.word_searches) {
        if (!Contains(word, line))
            return false;
    }
    return true;
}

std::string_view RequiredLiteral(const Query& query)
{
    std::string_view longest;
    if (query.subject)
        longest = *query.subject;
    for (const std::string& word : query.words) {
        if (word.size() > longest.size())
            longest = word;
    }
    return longest;
}

void MarkMatches(
    const Query& query, WordMarks& marks, MarkedField field, std::string_view text, std::vector<MarkedSpan>& spans)
{
    spans.clear();
    if (text.empty())
        return;
    const std::optional<std::string>* pattern = field == MarkedField::Name ? &query.name
        : field == MarkedField::From                                       ? &query.from
        : field == MarkedField::To                                         ? &query.to
        : field == MarkedField::Route                                      ? &query.route
                                                                           : nullptr;
    if (pattern != nullptr && pattern->has_value()) {
        spans.push_back({0, text.size()});
        return;
    }
    auto mark_all = [&](const CaselessSearch& search, std::size_t length) {
        for (std::size_t at = FindCaseless(search, text, 0); at != std::string_view::npos && length > 0;
             at = FindCaseless(search, text, at + length))
            spans.push_back({at, length});
    };
    if (field == MarkedField::Subject && query.subject_search)
        mark_all(*query.subject_search, query.subject->size());
    if (query.word_set) {
        // Only the words the text holds are looked for one by one.
        std::vector<std::size_t> held;
        WordsHeld(*query.word_set, marks, text, held);
        for (std::size_t i : held)
            mark_all(query.word_searches[i], query.words[i].size());
    } else {
        for (std::size_t i = 0; i < query.word_searches.size(); ++i)
            mark_all(query.word_searches[i], query.words[i].size());
    }
    if (spans.size() < 2)
        return;
    // In order, overlapping ones joined.
    std::sort(spans.begin(), spans.end(), [](const MarkedSpan& a, const MarkedSpan& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (const MarkedSpan& span : spans) {
        MarkedSpan& last = spans[kept];
        if (&last != &span && span.first <= last.first + last.count)
            last.count = std::max(last.first + last.count, span.first + span.count) - last.first;
        else if (&last != &span)
            spans[++kept] = span;
    }
    spans.resize(kept + 1);
}

} // namespace mirvel
