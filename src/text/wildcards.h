// DOS wildcards: "*" for any run of characters, "?" for any one character.
// Only the pattern holds wildcards: a "*" or "?" in the name is a character
// like any other.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/two_way_search.h"

namespace mirvel {

namespace wildcards {

// True when piece (a part of the pattern without a star) stands in name at
// at, a "?" standing for any one character.
template <typename Fold>
constexpr bool PieceMatchesAt(std::string_view piece, std::string_view name, std::size_t at, Fold fold)
{
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] != '?' && piece[i] != fold(name[at + i]))
            return false;
    }
    return true;
}

// The first place at or after from where piece stands in name, or npos.
// Without a "?" the two-way search finds it in time linear in the name
// part passed plus the piece; a "?" costs up to the piece's length at each
// place tried.
template <typename Fold>
constexpr std::size_t FindPiece(std::string_view piece, std::string_view name, std::size_t from, Fold fold)
{
    // A piece longer than what is left is not looked at, let alone
    // factored: a long pattern costs nothing on each short name.
    if (from > name.size() || piece.size() > name.size() - from)
        return std::string_view::npos;
    if (piece.find('?') == std::string_view::npos)
        return TwoWayFind(piece, FactorNeedle(piece), name, from, fold);
    for (std::size_t at = from; at <= name.size() && name.size() - at >= piece.size(); ++at) {
        if (PieceMatchesAt(piece, name, at, fold))
            return at;
    }
    return std::string_view::npos;
}

} // namespace wildcards

// True when the whole of name matches pattern; each byte of name goes
// through fold first (the identity, or upper-casing for a match that
// ignores case). The part before the first star must begin the name and the
// part after the last star end it; each part between stars is taken at the
// first place it fits after the one before, since a later place could only
// leave less room for the rest. So nothing is tried twice: time is linear
// in name plus pattern, but for parts with a "?" between two stars (see
// FindPiece), and a run of stars costs no more than one.
template <typename Fold>
constexpr bool MatchesWildcards(std::string_view pattern, std::string_view name, Fold fold)
{
    constexpr std::size_t none = std::string_view::npos;
    // The stars are looked for no further into the pattern than the name
    // is long: a part before the first or after the last that is longer
    // than the name cannot match it, and a long pattern costs no more on
    // each name than the name's own length.
    // (Views are made by hand here and below: substr could throw, which
    // mirvel's code may not.)
    const std::size_t window = pattern.size() > name.size() ? name.size() + 1 : pattern.size();
    const std::size_t first_star = std::string_view(pattern.data(), window).find('*');
    if (first_star == none)
        return pattern.size() == name.size() && wildcards::PieceMatchesAt(pattern, name, 0, fold);
    const std::size_t tail_window = pattern.size() - window;
    const std::size_t last_in_window = std::string_view(pattern.data() + tail_window, window).rfind('*');
    if (last_in_window == none)
        return false;
    const std::size_t last_star = tail_window + last_in_window;
    const std::string_view head(pattern.data(), first_star);
    const std::string_view tail(pattern.data() + last_star + 1, pattern.size() - last_star - 1);
    if (head.size() + tail.size() > name.size())
        return false;
    if (!wildcards::PieceMatchesAt(head, name, 0, fold) ||
        !wildcards::PieceMatchesAt(tail, name, name.size() - tail.size(), fold))
        return false;
    // The parts between the stars must fit in front of the tail.
    const std::string_view before_tail(name.data(), name.size() - tail.size());
    std::size_t at = head.size();
    for (std::size_t begin = first_star + 1; begin < last_star;) {
        // A run of stars is one star; stepping over it here is what keeps
        // ten thousand stars cheap.
        if (pattern[begin] == '*') {
            ++begin;
            continue;
        }
        // The piece must fit in what is left of the name: its end is
        // looked for no further, so a long pattern costs no more on each
        // name than the name's own length.
        const std::size_t room = before_tail.size() - at;
        const std::size_t rest = pattern.size() - begin;
        const std::size_t piece_end =
            std::string_view(pattern.data() + begin, rest < room + 1 ? rest : room + 1).find('*');
        if (piece_end == none)
            return false;
        const std::size_t star = begin + piece_end;
        const std::string_view piece(pattern.data() + begin, piece_end);
        const std::size_t found = wildcards::FindPiece(piece, before_tail, at, fold);
        if (found == none)
            return false;
        at = found + piece.size();
        begin = star + 1;
    }
    return true;
}

constexpr bool MatchesWildcards(std::string_view pattern, std::string_view name)
{
    return MatchesWildcards(pattern, name, [](char c) { return c; });
}

// The name pattern of a DOS search. As on DOS, an extension of ".*" also
// matches a name without a dot, so "*.*" matches every name.
constexpr bool MatchesDosPattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    if (MatchesWildcards(pattern, name))
        return true;
    return pattern.ends_with(".*") && MatchesWildcards(std::string_view(pattern.data(), pattern.size() - 2), name);
}

} // namespace mirvel
