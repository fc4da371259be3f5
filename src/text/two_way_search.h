// The two-way string search: a needle found in time linear in the text plus
// the needle, with a few counters of memory and no table, so the caseless
// search and the wildcard matcher can both fall back on it.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvel {

// How the two-way search splits its needle: the right half starts at split,
// and a full match lets the search move on by period.
struct TwoWayFactors {
    std::size_t split = 0;
    std::size_t period = 1;
    // A periodic needle remembers how much of its left end already matches
    // after a shift by period (the search's "memory").
    bool periodic = false;
};

namespace two_way {

struct MaximalSuffix {
    std::size_t start = 0;
    std::size_t period = 1;
};

// The needle's lexicographically greatest suffix (least, when reversed) and
// that suffix's period, in one linear pass.
constexpr MaximalSuffix MaximalSuffixOf(std::string_view needle, bool reversed)
{
    // The suffix at start is compared with the one at candidate, offset
    // bytes in; period is the suffix's period as far as it was checked.
    std::size_t start = 0, candidate = 1, offset = 0, period = 1;
    while (candidate + offset < needle.size()) {
        auto best = static_cast<unsigned char>(needle[start + offset]);
        auto other = static_cast<unsigned char>(needle[candidate + offset]);
        if (best == other) {
            if (offset + 1 == period) {
                candidate += period;
                offset = 0;
            } else {
                ++offset;
            }
        } else if (reversed ? other < best : other > best) {
            start = candidate++;
            offset = 0;
            period = 1;
        } else {
            candidate += offset + 1;
            offset = 0;
            period = candidate - start;
        }
    }
    return {start, period};
}

} // namespace two_way

// The split and period of needle, in time linear in its length.
constexpr TwoWayFactors FactorNeedle(std::string_view needle)
{
    two_way::MaximalSuffix forward = two_way::MaximalSuffixOf(needle, false);
    two_way::MaximalSuffix backward = two_way::MaximalSuffixOf(needle, true);
    two_way::MaximalSuffix critical = forward.start >= backward.start ? forward : backward;
    TwoWayFactors factors {critical.start, critical.period, true};
    // The needle is periodic when its left half recurs one period on.
    for (std::size_t i = 0; i < critical.start; ++i) {
        if (critical.period + i >= needle.size() || needle[i] != needle[critical.period + i]) {
            factors.periodic = false;
            break;
        }
    }
    if (!factors.periodic) {
        // Neither half recurs: the needle can move on past the longer one.
        std::size_t left = critical.start > 0 ? critical.start - 1 : 0;
        std::size_t right = needle.size() - critical.start;
        factors.period = (left > right ? left : right) + 1;
    }
    return factors;
}

// The first position at or after start where the needle stands in text,
// every text byte passed through fold first, or npos. Each text byte is
// compared a bounded number of times: at most 2 * text + needle steps.
template <typename Fold>
constexpr std::size_t TwoWayFind(
    std::string_view needle, const TwoWayFactors& factors, std::string_view text, std::size_t start, Fold fold)
{
    const std::size_t length = needle.size();
    if (start > text.size())
        return std::string_view::npos;
    if (length == 0)
        return start;
    if (text.size() < length)
        return std::string_view::npos;
    const std::size_t last = text.size() - length;
    const std::size_t split = factors.split;
    // How many bytes at the needle's left end are known to match already.
    std::size_t memory = 0;
    for (std::size_t position = start; position <= last;) {
        std::size_t i = split > memory ? split : memory;
        while (i < length && needle[i] == fold(text[position + i]))
            ++i;
        if (i < length) {
            position += i - split + 1;
            memory = 0;
            continue;
        }
        i = split;
        while (i > memory && needle[i - 1] == fold(text[position + i - 1]))
            --i;
        if (i <= memory)
            return position;
        position += factors.period;
        memory = factors.periodic ? length - factors.period : 0;
    }
    return std::string_view::npos;
}

} // namespace mirvel
