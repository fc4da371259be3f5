// Many words looked for at once: the set agrees with looking for each word
// on its own, on words that stand inside one another, share their starts
// and ends, and differ only in case; a query of many words marks what a
// query of each would mark; repeated words and runs of stars are folded
// once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "find/match/query.h"
#include "find/match/word_set.h"
#include "text/text_helpers.h"

namespace mirvel {

namespace {

std::string Upper(std::string text)
{
    for (char& byte : text)
        byte = static_cast<char>(UpperByte(static_cast<unsigned char>(byte)));
    return text;
}

// Random texts of a few letters, both cases and an umlaut in both
// spellings, so that words overlap everywhere.
std::string RandomText(std::mt19937& random, std::size_t length)
{
    static const std::string letters = "abAB\x84\x8E ";
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += letters[random() % letters.size()];
    return text;
}

// Distinct upper-cased words, some of them inside others.
std::vector<std::string> RandomWords(std::mt19937& random, std::size_t count)
{
    std::vector<std::string> words;
    while (words.size() < count) {
        std::string word = Upper(RandomText(random, 1 + random() % 6));
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
    }
    return words;
}

TEST(WordSet, HoldsWhatEachWordOnItsOwnHolds)
{
    std::mt19937 random(437);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> words = RandomWords(random, 1 + random() % 30);
        const WordSet set = MakeWordSet(words);
        // One set of marks for every look at this set's words: a look
        // must not see what the one before it marked.
        WordMarks marks;
        for (int text_round = 0; text_round < 5; ++text_round) {
            std::string text = RandomText(random, random() % 80);
            std::string upper = Upper(text);
            std::vector<std::size_t> expected;
            for (std::size_t i = 0; i < words.size(); ++i) {
                if (upper.find(words[i]) != std::string::npos)
                    expected.push_back(i);
            }
            ASSERT_EQ(HoldsEveryWord(set, marks, text), expected.size() == words.size()) << text;
            std::vector<std::size_t> held;
            WordsHeld(set, marks, text, held);
            std::sort(held.begin(), held.end());
            ASSERT_EQ(held, expected) << text;
        }
    }
}

TEST(WordSet, WordsInsideOthersAreNotNeeded)
{
    // "AB" and "B" stand inside "XABY": a text holding that holds all.
    const WordSet set = MakeWordSet({"B", "XABY", "AB", "ZZ"});
    EXPECT_EQ(set.needed, 2u);
    WordMarks marks;
    EXPECT_TRUE(HoldsEveryWord(set, marks, "zz xaby"));
    EXPECT_FALSE(HoldsEveryWord(set, marks, "zz ab"));
    EXPECT_TRUE(HoldsEveryWord(MakeWordSet({}), marks, "anything"));
}

Query QueryOf(const std::vector<std::string>& words)
{
    Query query;
    query.words = words;
    PrepareSearches(query);
    return query;
}

TEST(WordSet, ManyWordsMarkWhatEachWouldMark)
{
    std::mt19937 random(4370);
    for (int round = 0; round < 2000; ++round) {
        // Nine words or more: the set takes over.
        Query many = QueryOf(RandomWords(random, 9 + random() % 20));
        ASSERT_TRUE(many.word_set.has_value());
        Query apart = many;
        apart.word_set.reset();
        std::string text = RandomText(random, random() % 60);
        std::vector<MarkedSpan> by_set, by_each;
        WordMarks marks;
        MarkMatches(many, marks, MarkedField::Subject, text, by_set);
        MarkMatches(apart, marks, MarkedField::Subject, text, by_each);
        ASSERT_EQ(by_set.size(), by_each.size()) << text;
        for (std::size_t i = 0; i < by_set.size(); ++i) {
            EXPECT_EQ(by_set[i].first, by_each[i].first) << text;
            EXPECT_EQ(by_set[i].count, by_each[i].count) << text;
        }
    }
}

TEST(WordSet, RepeatedWordsAndRunsOfStarsAreFoldedOnce)
{
    Query query;
    query.words = {"AO-13", "KEPLER", "AO-13", "AO-13", "BAHN", "KEPLER"};
    query.name = "A***B*?**";
    query.from = "**";
    PrepareSearches(query);
    EXPECT_EQ(query.words, (std::vector<std::string> {"AO-13", "KEPLER", "BAHN"}));
    EXPECT_EQ(query.word_searches.size(), 3u);
    EXPECT_EQ(*query.name, "A*B*?*");
    EXPECT_EQ(*query.from, "*");
}

} // namespace

} // namespace mirvel
