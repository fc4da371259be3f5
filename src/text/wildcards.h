// DOS wildcards: "*" for any run of characters, "?" for any one character.
#pragma once

#include <string_view>

// True when name matches pattern; each byte of name goes through fold first
// (the identity, or upper-casing for a match that ignores case).
template <typename Fold>
constexpr bool MatchesWildcards(std::string_view pattern, std::string_view name, Fold fold)
{
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

constexpr bool MatchesWildcards(std::string_view pattern, std::string_view name)
{
    return MatchesWildcards(pattern, name, [](char c) { return c; });
}
