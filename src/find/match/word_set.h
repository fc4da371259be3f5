// Many words looked for at once, in one pass over a text (the automaton of
// Aho and Corasick over the upper-cased words), ignoring case the way
// mirvel upper-cases. A word that stands inside another word of the set is
// in every text that holds the other: only the words that stand in no
// other are needed for a match, and each of those is found at its own
// state alone, so each text byte costs a few steps however many words
// there are.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvel {

struct WordSet {
    std::size_t words = 0;
    std::size_t needed = 0; // the words that stand in no other word
    // The states of the automaton, 0 its start; each state's next states
    // by byte, in the order of the bytes, from next_begin[state] on.
    std::vector<std::uint32_t> next_begin;
    std::vector<unsigned char> next_bytes;
    std::vector<std::uint32_t> next_states;
    std::array<std::uint32_t, 256> from_start {};
    std::vector<std::uint32_t> fallback;   // the longest proper suffix that is a state
    std::vector<std::int32_t> word_of;     // the word a state spells, or -1
    std::vector<std::uint32_t> shorter;    // the next state down the fallbacks that spells a word, 0 none
    std::vector<std::int32_t> needed_word; // the needed word a state spells, or -1
    // Where the table is not too large: the next state for every state and
    // every class of text byte (the upper-cased bytes the words hold, one
    // class each, and all others in class 0), one look-up a byte.
    std::array<std::uint8_t, 256> class_of {};
    std::size_t classes = 0;
    std::vector<std::uint32_t> table;
};

// Which pass over a text saw each word of a set last, so that nothing is
// cleared between texts: kept by whoever looks for the set's words, one
// for each, and handed to every look.
struct WordMarks {
    std::vector<std::uint32_t> seen;
    std::uint32_t pass = 0;
};

// The set of words, each upper-cased, none empty, no two the same.
WordSet MakeWordSet(const std::vector<std::string>& words);

// True when text holds every word.
bool HoldsEveryWord(const WordSet& set, WordMarks& marks, std::string_view text);

// The words that text holds, by their place in the list the set was made
// of, in no particular order.
void WordsHeld(const WordSet& set, WordMarks& marks, std::string_view text, std::vector<std::size_t>& held);

} // namespace mirvel
