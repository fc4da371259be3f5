#include "find/match/word_set.h"

#include <algorithm>
#include <numeric>

#include "text/text_helpers.h"

namespace mirvel {

namespace {

constexpr std::uint32_t Start = 0;

// The state after byte from state, following the fallbacks where state has
// no next state for it: each fallback shortens what the state spells, and
// each byte lengthens it by one at most, so a text costs at most two steps
// a byte on the whole.
std::uint32_t Next(const WordSet& set, std::uint32_t state, unsigned char byte)
{
    for (;;) {
        if (state == Start)
            return set.from_start[byte];
        const unsigned char* first = set.next_bytes.data() + set.next_begin[state];
        const unsigned char* last = set.next_bytes.data() + set.next_begin[state + 1];
        const unsigned char* found = std::lower_bound(first, last, byte);
        if (found != last && *found == byte)
            return set.next_states[static_cast<std::size_t>(found - set.next_bytes.data())];
        state = set.fallback[state];
    }
}

// The largest table of next states made, in states times byte classes
// (16 MiB); a larger set of words takes the fallbacks byte by byte.
constexpr std::size_t LargestTable = std::size_t {1} << 22;

// The state after a byte of the text, upper-cased first.
std::uint32_t Step(const WordSet& set, std::uint32_t state, char byte)
{
    auto raw = static_cast<unsigned char>(byte);
    if (!set.table.empty())
        return set.table[state * set.classes + set.class_of[raw]];
    return Next(set, state, UpperBytes[raw]);
}

// The first state at or below state (by the fallbacks) that spells a word.
std::uint32_t FirstWordAt(const WordSet& set, std::uint32_t state)
{
    return set.word_of[state] >= 0 ? state : set.shorter[state];
}

// The next pass over a text; the marks of the last run out only after four
// thousand million passes, and are then cleared, as are marks first used
// or last used with another set.
std::uint32_t NewPass(const WordSet& set, WordMarks& marks)
{
    if (marks.seen.size() != set.words || ++marks.pass == 0) {
        marks.seen.assign(set.words, 0);
        marks.pass = 1;
    }
    return marks.pass;
}

// The trie of the words, made in their sorted order: a word shares its
// states with the one before as far as the two agree, and each state's
// next states come in the order of their bytes.
void MakeTrie(WordSet& set, const std::vector<std::string>& words)
{
    std::vector<std::size_t> order(words.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return words[a] < words[b]; });
    struct Edge {
        std::uint32_t from, to;
        unsigned char byte;
    };
    std::vector<Edge> edges;
    std::vector<std::uint32_t> path = {Start}; // the states of the word before
    std::string_view previous;
    set.word_of.assign(1, -1);
    for (std::size_t index : order) {
        std::string_view word = words[index];
        std::size_t shared = 0;
        while (shared < word.size() && shared < previous.size() && word[shared] == previous[shared])
            ++shared;
        path.resize(shared + 1);
        for (std::size_t i = shared; i < word.size(); ++i) {
            auto state = static_cast<std::uint32_t>(set.word_of.size());
            set.word_of.push_back(-1);
            edges.push_back({path.back(), state, static_cast<unsigned char>(word[i])});
            path.push_back(state);
        }
        set.word_of[path.back()] = static_cast<std::int32_t>(index);
        previous = word;
    }
    const std::size_t states = set.word_of.size();
    set.next_begin.assign(states + 1, 0);
    for (const Edge& edge : edges)
        ++set.next_begin[edge.from + 1];
    std::partial_sum(set.next_begin.begin(), set.next_begin.end(), set.next_begin.begin());
    set.next_bytes.resize(edges.size());
    set.next_states.resize(edges.size());
    std::vector<std::uint32_t> filled(set.next_begin.begin(), set.next_begin.end() - 1);
    for (const Edge& edge : edges) {
        std::uint32_t at = filled[edge.from]++;
        set.next_bytes[at] = edge.byte;
        set.next_states[at] = edge.to;
        if (edge.from == Start)
            set.from_start[edge.byte] = edge.to;
    }
}

// The table of next states, state by state in the order of their depth,
// each from its own next states and its fallback's row.
void MakeTable(WordSet& set, const std::vector<std::uint32_t>& by_depth)
{
    std::array<std::uint8_t, 256> class_of_upper {};
    std::array<unsigned char, 256> byte_of_class {};
    std::size_t classes = 1;
    for (unsigned char byte : set.next_bytes) {
        if (class_of_upper[byte] != 0)
            continue;
        // Words of all 256 bytes leave none for class 0: no table.
        if (classes == 256)
            return;
        class_of_upper[byte] = static_cast<std::uint8_t>(classes);
        byte_of_class[classes++] = byte;
    }
    const std::size_t states = set.word_of.size();
    if (states * classes > LargestTable)
        return;
    set.classes = classes;
    for (std::size_t byte = 0; byte < 256; ++byte)
        set.class_of[byte] = class_of_upper[UpperBytes[byte]];
    set.table.assign(states * set.classes, Start);
    for (std::uint32_t state : by_depth) {
        std::uint32_t* row = set.table.data() + state * set.classes;
        const std::uint32_t* fallback_row = set.table.data() + set.fallback[state] * set.classes;
        for (std::size_t k = 1; k < set.classes; ++k)
            row[k] = state == Start ? set.from_start[byte_of_class[k]] : fallback_row[k];
        for (std::uint32_t at = set.next_begin[state]; at < set.next_begin[state + 1]; ++at)
            row[class_of_upper[set.next_bytes[at]]] = set.next_states[at];
    }
}

// The fallbacks, state by state in the order of their depth: a state's
// fallback is shallower than the state. That order is returned.
std::vector<std::uint32_t> MakeFallbacks(WordSet& set)
{
    const std::size_t states = set.word_of.size();
    set.fallback.assign(states, Start);
    set.shorter.assign(states, Start);
    std::vector<std::uint32_t> by_depth = {Start};
    for (std::size_t head = 0; head < by_depth.size(); ++head) {
        std::uint32_t state = by_depth[head];
        for (std::uint32_t at = set.next_begin[state]; at < set.next_begin[state + 1]; ++at) {
            std::uint32_t next = set.next_states[at];
            std::uint32_t fallback = state == Start ? Start : Next(set, set.fallback[state], set.next_bytes[at]);
            set.fallback[next] = fallback;
            set.shorter[next] = FirstWordAt(set, fallback);
            by_depth.push_back(next);
        }
    }
    return by_depth;
}

// A word stands inside another when it ends at one of the other's places
// but the other's own end. Marking goes down the shorter words to one
// marked before, all of whose shorter words are marked: each is marked
// once, and the cost is that of the words' bytes.
std::vector<bool> WordsInsideOthers(const WordSet& set, const std::vector<std::string>& words)
{
    std::vector<bool> inside(words.size(), false);
    auto word_at = [&](std::uint32_t state) { return static_cast<std::size_t>(set.word_of[state]); };
    for (std::size_t index = 0; index < words.size(); ++index) {
        std::uint32_t state = Start;
        for (char byte : words[index]) {
            state = Next(set, state, static_cast<unsigned char>(byte));
            std::uint32_t word =
                set.word_of[state] >= 0 && word_at(state) == index ? set.shorter[state] : FirstWordAt(set, state);
            for (; word != Start && !inside[word_at(word)]; word = set.shorter[word])
                inside[word_at(word)] = true;
        }
    }
    return inside;
}

} // namespace

WordSet MakeWordSet(const std::vector<std::string>& words)
{
    WordSet set;
    set.words = words.size();
    MakeTrie(set, words);
    MakeTable(set, MakeFallbacks(set));
    const std::vector<bool> inside = WordsInsideOthers(set, words);
    set.needed = static_cast<std::size_t>(std::count(inside.begin(), inside.end(), false));
    // A needed word is only ever found at its own state: where a longer
    // text leads to a state whose fallbacks spell the word, the word stands
    // inside a longer one.
    set.needed_word.assign(set.word_of.size(), -1);
    for (std::size_t state = 0; state < set.word_of.size(); ++state) {
        std::int32_t word = set.word_of[state];
        if (word >= 0 && !inside[static_cast<std::size_t>(word)])
            set.needed_word[state] = word;
    }
    return set;
}

bool HoldsEveryWord(const WordSet& set, WordMarks& marks, std::string_view text)
{
    if (set.needed == 0)
        return true;
    const std::uint32_t pass = NewPass(set, marks);
    std::size_t found = 0;
    std::uint32_t state = Start;
    for (char byte : text) {
        state = Step(set, state, byte);
        std::int32_t word = set.needed_word[state];
        if (word >= 0 && marks.seen[static_cast<std::size_t>(word)] != pass) {
            marks.seen[static_cast<std::size_t>(word)] = pass;
            if (++found == set.needed)
                return true;
        }
    }
    return false;
}

void WordsHeld(const WordSet& set, WordMarks& marks, std::string_view text, std::vector<std::size_t>& held)
{
    held.clear();
    const std::uint32_t pass = NewPass(set, marks);
    std::uint32_t state = Start;
    for (char byte : text) {
        state = Step(set, state, byte);
        // Down the shorter words to one seen before, all of whose shorter
        // words were seen with it: each word is taken once.
        for (std::uint32_t word = FirstWordAt(set, state);
             word != Start && marks.seen[static_cast<std::size_t>(set.word_of[word])] != pass;
             word = set.shorter[word]) {
            marks.seen[static_cast<std::size_t>(set.word_of[word])] = pass;
            held.push_back(static_cast<std::size_t>(set.word_of[word]));
        }
    }
}

} // namespace mirvel
