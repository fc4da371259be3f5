// The star pattern of mirvel's source directory and of mirvel-find's field
// conditions.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/text_helpers.h"
#include "text/wildcards.h"

namespace mirvel {

namespace {

// The matcher works at compile time too, where the directory search may
// use it.
static_assert(MatchesWildcards("A*.TXT", "A*B.TXT"));
static_assert(!MatchesWildcards("*.TXT", "A.EXE"));

char Upper(char c) { return static_cast<char>(UpperBytes[static_cast<unsigned char>(c)]); }

// The plain definition, by a table of which pattern prefix matches which
// name prefix.
bool MatchesByDefinition(const std::string& pattern, const std::string& name)
{
    std::vector<std::vector<bool>> matches(pattern.size() + 1, std::vector<bool>(name.size() + 1, false));
    matches[0][0] = true;
    for (std::size_t p = 1; p <= pattern.size(); ++p) {
        for (std::size_t n = 0; n <= name.size(); ++n) {
            if (pattern[p - 1] == '*')
                matches[p][n] = matches[p - 1][n] || (n > 0 && matches[p][n - 1]);
            else
                matches[p][n] =
                    n > 0 && matches[p - 1][n - 1] && (pattern[p - 1] == '?' || pattern[p - 1] == name[n - 1]);
        }
    }
    return matches[pattern.size()][name.size()];
}

TEST(Wildcards, MatchTheWholeName)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        // Without stars: every character in its place, "?" any one.
        {"ABC", "ABC", true},
        {"ABC", "ABCD", false},
        {"ABC", "AB", false},
        {"A?C", "ABC", true},
        {"?", "", false},
        {"??", "A", false},
        {"", "", true},
        {"", "A", false},
        // A star: any run, the empty one included, wherever it stands.
        {"*", "", true},
        {"**", "", true},
        {"ABC*", "ABC", true},
        {"ABC**", "ABC", true},
        {"*ABC", "ABC", true},
        {"A*B", "AB", true},
        {"A*C", "ABBBC", true},
        {"*BC", "ABCD", false},
        {"AB*", "XABC", false},
        {"*.TXT", "MSG0815.TXT", true},
        {"MSG????.TXT", "MSG0815.TXT", true},
        {"MSG????.TXT", "MSG815.TXT", false},
        // The parts before the first and after the last star may not
        // share a character.
        {"AB*BC", "ABC", false},
        {"AB*BC", "ABBC", true},
        {"A*A*A", "AA", false},
        {"A*A*A", "AAA", true},
        // Parts between stars in order, each at its first fit.
        {"*A*B*", "BA", false},
        {"*A*B*", "XAXB", true},
        {"*AB*AB*", "ABAB", true},
        {"*AB*AB*", "ABA", false},
        {"*?B*", "AB", true},
        {"*??*", "A", false},
        {"X*AAB*Y", "XAAAABY", true},
        // A star or a question mark in the name is a character like any.
        {"A*.TXT", "A*B.TXT", true},
        {"*X", "**X", true},
        {"A?C", "A*C", true},
        {"A*C", "A?C", true},
        {"???", "*?*", true},
        {"A*", "*A", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesWildcards(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
        EXPECT_EQ(MatchesByDefinition(c.pattern, c.name), c.matches)
            << "the definition: " << c.pattern << " on " << c.name;
    }
}

TEST(Wildcards, FoldOnlyTheName)
{
    // mirvel-find upper-cases the pattern once and folds the field's bytes
    // as it reads them, the umlauts included.
    EXPECT_TRUE(MatchesWildcards("QQ1*", "qq1abc", Upper));
    EXPECT_TRUE(MatchesWildcards("F\x9AR*", "f\x81r alle", Upper));
    EXPECT_TRUE(MatchesWildcards("*\x99*", "gest\x94rt", Upper));
    EXPECT_FALSE(MatchesWildcards("qq1*", "QQ1ABC", Upper));
    EXPECT_FALSE(MatchesWildcards("QQ1*", "qq1abc"));
}

TEST(Wildcards, AgreeWithTheDefinitionOnStarHeavyPatterns)
{
    // Few letters and many wildcards, in the pattern and in the name.
    const std::string pattern_alphabet = "AB**?";
    const std::string name_alphabet = "AAB*?";
    std::mt19937 random(437);
    auto text_of = [&](const std::string& alphabet, std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        return text;
    };
    for (int round = 0; round < 50000; ++round) {
        // Patterns longer than the name as well: parts that cannot fit.
        std::string pattern = text_of(pattern_alphabet, random() % 30);
        std::string name = text_of(name_alphabet, random() % 14);
        ASSERT_EQ(MatchesWildcards(pattern, name), MatchesByDefinition(pattern, name)) << pattern << " on " << name;
    }
}

TEST(Wildcards, ManyStarsStillAnswer)
{
    // Ten thousand stars, and stars between as many letters: each part is
    // looked for once.
    const std::string stars(10000, '*');
    std::string star_letters;
    for (int i = 0; i < 5000; ++i)
        star_letters += "*A";
    EXPECT_TRUE(MatchesWildcards(stars, "M0000001.TXT"));
    EXPECT_TRUE(MatchesWildcards(stars + "TXT" + stars, "M0000001.TXT"));
    EXPECT_FALSE(MatchesWildcards(stars + "EXE" + stars, "M0000001.TXT"));
    EXPECT_FALSE(MatchesWildcards(star_letters, std::string(4999, 'A')));
    EXPECT_TRUE(MatchesWildcards(star_letters, std::string(5000, 'A')));
    EXPECT_TRUE(MatchesWildcards(star_letters + "*", std::string(20000, 'A')));
}

} // namespace

} // namespace mirvel
