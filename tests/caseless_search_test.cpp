// The byte search behind every mirvel-find word and subject query, by
// every vector path (a text shorter than a vector byte by byte), and the
// two-way search it falls back on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "find/match/caseless_search.h"
#include "text/text_helpers.h"
#include "vector_path_fixture.h"

namespace mirvel {

namespace {

using test_support::VectorPathTest;

std::string Upper(std::string text)
{
    for (char& byte : text)
        byte = static_cast<char>(UpperByte(static_cast<unsigned char>(byte)));
    return text;
}

// The plain definition: the first place where the upper-cased text equals
// the upper-cased literal.
std::size_t FindByDefinition(const std::string& literal, const std::string& text, std::size_t start)
{
    if (start > text.size())
        return std::string::npos;
    return Upper(text).find(Upper(literal), start);
}

// The search by the test's vector path, and the two-way search it falls
// back on, against the definition.
void ExpectFinds(const std::string& literal, const std::string& text, std::size_t start, const std::string& what)
{
    const std::size_t expected = FindByDefinition(literal, text, start);
    const CaselessSearch search = MakeCaselessSearch(literal);
    ASSERT_EQ(FindCaseless(search, text, start), expected) << what;
    ASSERT_EQ(FindCaselessTwoWay(search, text, start), expected) << "two-way: " << what;
}

class CaselessSearchTest : public VectorPathTest { };

TEST_P(CaselessSearchTest, FindsWhatTheDefinitionFinds)
{
    struct Case {
        const char* what;
        std::string literal, text;
        std::size_t start;
    };
    const std::string long_text = "0001 M0000001.TXT QQ1ABC   QQ0XYZ  QQ2DEF 01.02.93 123 AMS Keplerdaten AO-13 ";
    const Case cases[] = {
        {"at the very start", "AO-13", "ao-13 Keplerdaten", 0},
        {"at the very end, past every whole vector", "ende", "0123456789abcdefghijklmnopqrstuvwxyz ENDE", 0},
        {"across a vector's edge", "TRANSPONDER", "AO-13 wieder aktiv, Transponder ab 22 UTC", 0},
        {"lower case in the text", "KEPLER", long_text, 0},
        {"lower case in the literal", "qq0xyz", long_text, 0},
        {"umlauts in either case", "F\x9AR", "Bahndaten f\x81r August", 0},
        {"every umlaut, mixed", "\x84\x99\x81", "x \x8E\x94\x9A y", 0},
        {"an umlaut is not its vowel", "FUR", "f\x81r", 0},
        {"no other accent folds", "\x82", "\x90 E", 0},
        {"bytes above 127 other than umlauts stay", "\xE1",
            "Gr\x81\xE1"
            "e",
            0},
        {"first and last byte right, middle wrong", "ZEPHYRINE", "ZEPHXRINE zephyrine", 0},
        {"rare bytes right, the rest wrong", "QUARK", "QXXRK QUARX qUaRk", 0},
        {"not before start", "QQ1ABC", "QQ1ABC QQ1ABC", 1},
        {"a match ending at the text's end, from start", "93", long_text.substr(0, 50), 3},
        {"a literal of one byte", "\x8E", "Bahnd\x84ten", 0},
        {"a literal of one byte, nowhere", "q", long_text, 0},
        {"a literal as long as the text", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "abcdefghijklmnopqrstuvwxyz012345", 0},
        {"a literal longer than the text", "SCHALTPLAN", "Schalt", 0},
        {"nothing", "ZEPHYRINE", std::string(100, 'E'), 0},
        {"NUL and Ctrl-Z are bytes like any", std::string("a\0\x1A", 3), std::string("xxA\0\x1Ayy", 7), 0},
        {"an empty literal", "", "text", 2},
        {"an empty literal at the end", "", "text", 4},
        {"a start beyond the text", "a", "abc", 9},
        {"an empty text", "a", "", 0},
    };
    for (const Case& c : cases)
        ExpectFinds(c.literal, c.text, c.start, c.what);
    EXPECT_EQ(FindCaseless(MakeCaselessSearch(""), "text", 5), std::string::npos);
}

TEST_P(CaselessSearchTest, FindsTheLiteralAtEveryPlaceAroundTheVectors)
{
    // Every length of text up to past one AVX-512 vector, the literal at
    // every place in it: the first and the last position, each side of a
    // vector's edge, and in the last vector that overlaps the one before.
    for (std::string literal : {"q", "Qu", "zEphyRine",
             "\x84pfel und \x94l f\x81r 13 \x9A"
             "ben"}) {
        for (std::size_t length = literal.size(); length <= 140; ++length) {
            for (std::size_t at = 0; at + literal.size() <= length; ++at) {
                std::string text(length, '.');
                text.replace(at, literal.size(), Upper(literal));
                for (std::size_t start : {std::size_t {0}, at, at + 1})
                    ExpectFinds(literal, text, start,
                        "'" + literal + "' at " + std::to_string(at) + " of " + std::to_string(length) + " from " +
                            std::to_string(start));
            }
        }
    }
}

TEST_P(CaselessSearchTest, AgreesWithTheDefinitionOnRandomText)
{
    // A small alphabet, both cases and the umlauts, so that near misses,
    // overlapping and periodic matches are common; literals cut from the
    // text (in the other case) as well as random ones.
    const std::string alphabet = "aAbB\x84\x8E\x81\x9A \x1A";
    std::mt19937 random(437);
    auto text_of = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text = text_of(random() % 200);
        std::string literal;
        if (round % 2 == 0 || text.empty()) {
            literal = text_of(1 + random() % (round % 3 == 0 ? 40 : 5));
        } else {
            std::size_t from = random() % text.size();
            literal = Upper(text.substr(from, 1 + random() % (text.size() - from)));
        }
        std::size_t start = text.empty() ? 0 : random() % (text.size() + 1);
        ExpectFinds(literal, text, start, "literal '" + literal + "' in '" + text + "'");
        if (HasFatalFailure())
            return;
    }
}

TEST_P(CaselessSearchTest, StaysRightWhenCandidatesPileUp)
{
    // Texts where the filter passes nearly every position and the full
    // comparison fails late: the search turns to the two-way algorithm
    // part way through, and must still find the first match after.
    struct Case {
        const char* what;
        std::string literal, text;
    };
    // Each repeat holds the literal but for its last byte.
    auto repeated = [](const std::string& unit, int units, const std::string& cut, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            for (int k = 0; k < units; ++k)
                text += unit;
            text += cut;
        }
        return text;
    };
    const std::string pairs = repeated("ab", 15, "ac", 300);
    const std::string triples = repeated("aab", 11, "aac", 200);
    const std::string long_pairs = repeated("ab", 99, "ac", 50);
    const Case cases[] = {
        {"pairs, found at the end", "ABABABABABABABABABABABABABABABAB", pairs + "ab"},
        {"pairs, found nowhere", "ABABABABABABABABABABABABABABABAB", pairs},
        {"pairs, found once in the middle", "abababababababababababababababab",
            pairs + "abababababababababababababababab" + pairs},
        {"triples, found at the end", "AABAABAABAABAABAABAABAABAABAABAABAAB", triples + "aabaab"},
        {"triples, found one byte on", "ABAABAABAABAABAABAABAABAABAABAABAAB", triples + "aabaab"},
        {"a long literal, found at the end", repeated("AB", 100, "", 1), long_pairs + repeated("ab", 100, "", 1)},
        // The failures pile up at the fifth candidate; the match stands
        // twelve bytes after it, less than the literal's length.
        {"found soon after the turn", repeated("AE", 30, "AA", 1), repeated("AE", 40, "AA", 1)},
    };
    for (const Case& c : cases) {
        ExpectFinds(c.literal, c.text, 0, c.what);
        ExpectFinds(c.literal, c.text, 777, std::string(c.what) + ", from 777");
    }
}

// Blanks and digits fill the fixed columns of every entry, and pass nearly
// every position of a catalogue; so does E, the commonest letter of the
// subjects, which outnumbers most digits. The filter takes neither while
// the literal holds two other letters, never a blank while it holds two
// other bytes, and always two different bytes where there are two. Each
// is looked for in both its spellings.
TEST(CaselessSearch, FiltersOnLettersRatherThanBlanksAndDigits)
{
    const std::string alphabet = " 0123456789eE.-/aAqQzZ\x84\x8E\x94\x99\xE1";
    auto letter = [](unsigned char byte) {
        return (byte >= 'A' && byte <= 'Z') || byte == 0x8E || byte == 0x99 || byte == 0x9A || byte == 0xE1;
    };
    std::mt19937 random(437);
    for (int round = 0; round < 20000; ++round) {
        std::string literal;
        for (std::size_t length = 1 + random() % 12; literal.size() < length;)
            literal.push_back(alphabet[random() % alphabet.size()]);
        const CaselessSearch search = MakeCaselessSearch(literal);
        const std::string& needle = search.needle;
        ASSERT_EQ(needle, Upper(literal));
        std::string bytes = needle, letters, non_blanks;
        std::sort(bytes.begin(), bytes.end());
        bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
        for (char byte : bytes) {
            if (letter(static_cast<unsigned char>(byte)) && byte != 'E')
                letters.push_back(byte);
            if (byte != ' ')
                non_blanks.push_back(byte);
        }
        const std::string what = "'" + literal + "'";
        ASSERT_LT(search.rare.at[0], needle.size()) << what;
        ASSERT_LT(search.rare.at[1], needle.size()) << what;
        if (needle.size() > 1)
            EXPECT_NE(search.rare.at[0], search.rare.at[1]) << what;
        const char chosen[2] = {needle[search.rare.at[0]], needle[search.rare.at[1]]};
        if (bytes.size() >= 2)
            EXPECT_NE(chosen[0], chosen[1]) << what;
        for (std::size_t k = 0; k < 2; ++k) {
            auto byte = static_cast<unsigned char>(chosen[k]);
            if (letters.size() >= 2)
                EXPECT_FALSE(byte == ' ' || (byte >= '0' && byte <= '9') || byte == 'E')
                    << what << " takes '" << chosen[k] << "'";
            if (non_blanks.size() >= 2)
                EXPECT_NE(byte, ' ') << what;
            // Every spelling passes the filter: each byte that upper-cases
            // to this one; the mask is empty where case does not apply.
            const unsigned mask = search.rare.masks[k], value = search.rare.values[k];
            for (unsigned other = 0; other < 256; ++other) {
                if (UpperByte(static_cast<unsigned char>(other)) == byte)
                    EXPECT_EQ(other | mask, value) << what << ": " << other;
            }
            EXPECT_EQ(mask != 0, letter(byte) && byte != 0xE1) << what;
        }
        if (HasFailure())
            return;
    }
}

MIRVEL_ON_EVERY_VECTOR_PATH(CaselessSearchTest);

} // namespace

} // namespace mirvel
