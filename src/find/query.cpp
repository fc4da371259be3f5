/*
 * Tests one split catalogue entry against a query, comparing kind, disk, whole fields and dates
 * before searching the subject and then the whole line for each word. RequiredLiteral picks a
 * string callers can look for before splitting a line, and ParseQueryDate reads typed days.
 */
#include "find/query.h"

#include "find/caseless_search.h"
#include "text/ascii.h"
#include "text/text_helpers.h"
#include "text/wildcards.h"

namespace {

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle)
{
    return FindCaseless(MakeCaselessSearch(needle), haystack) != std::string_view::npos;
}

bool FieldMatches(const std::optional<std::string>& pattern, std::string_view field)
{
    // The pattern is upper-cased already; the field is folded as it is read.
    return !pattern || MatchesWildcards(*pattern, field, [](char c) {
        return static_cast<char>(UpperBytes[static_cast<unsigned char>(c)]);
    });
}

} // namespace

std::string UpperCased(std::string_view bytes)
{
    std::string upper(bytes);
    UpperInPlace(upper.data(), upper.size());
    return upper;
}

bool EntryMatches(const Query& query, std::string_view line, const EntryFields& fields)
{
    if (query.kind && *query.kind != fields.kind)
        return false;
    // Both ends are included; last_disk must be set whenever first_disk is, because it is read
    // unchecked.
    if (query.first_disk && (fields.disk < *query.first_disk || fields.disk > *query.last_disk))
        return false;
    if (!FieldMatches(query.from, fields.from) || !FieldMatches(query.to, fields.to) ||
        !FieldMatches(query.route, fields.route) || !FieldMatches(query.name, fields.name))
        return false;
    // With either bound set, an entry whose own date is not real fails; both bounds are inclusive.
    if (IsRealDate(query.since) || IsRealDate(query.until)) {
        CalendarDate day = ParseShortDate(fields.date);
        if (!IsRealDate(day) || (IsRealDate(query.since) && DateSerial(day) < DateSerial(query.since)) ||
            (IsRealDate(query.until) && DateSerial(day) > DateSerial(query.until)))
            return false;
    }
    if (query.subject && !ContainsIgnoringCase(fields.subject, *query.subject))
        return false;
    for (const std::string& word : query.words) {
        if (!ContainsIgnoringCase(line, word))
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
        // A subject of 3 bytes with words of 2 and 5 gives the 5-byte word; a tie keeps the
        // earlier one. The view points into query, which must outlive it.
        if (word.size() > longest.size())
            longest = word;
    }
    return longest;
}

CalendarDate ParseQueryDate(std::string_view text)
{
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        int year = 0, month = 0, day = 0;
        // Checked before std::stoi, which throws where it finds no number and would accept a sign,
        // as in "+1".
        for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
            if (!IsAsciiDigit(text[i]))
                return {};
        }
        year = std::stoi(std::string(text.substr(0, 4)));
        month = std::stoi(std::string(text.substr(5, 2)));
        day = std::stoi(std::string(text.substr(8, 2)));
        CalendarDate date {year, month, day};
        return IsRealDate(date) ? date : CalendarDate {};
    }
    return ParseShortDate(text);
}
