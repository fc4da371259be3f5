/*
 * Checks the edges of the bounded text type and its helpers: cutting at capacity, comparing across
 * capacities, taking and finding parts, and printing numbers. Positions count from 1, which leaves
 * 0 free to mean not found. The larger tests loop over tables of cases and print the inputs, so a
 * failure names its row.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/bounded_text.h"

namespace mirvel {

namespace {

TEST(BoundedText, AssignmentKeepsTheFirstCapacityCharacters)
{
    BoundedText<12> name = "ABCDEFGHIJKLMN";
    EXPECT_EQ(name, "ABCDEFGHIJKL");

    BoundedText<12> exact = "ABCDEFGH.TXT";
    EXPECT_EQ(exact, "ABCDEFGH.TXT");

    // Text holds at most 255 characters, so 45 of the 300 are dropped.
    Text full(std::string(300, 'x'));
    EXPECT_EQ(full.size(), 255u);

    BoundedText<5> from_wider = Text("123456789");
    EXPECT_EQ(from_wider, "12345");
}

TEST(BoundedText, JoiningStopsAt255Characters)
{
    std::string long_part(200, 'a');
    // The first part leaves room for 55 characters: the b's are cut there and the tail adds
    // nothing.
    Text joined = Join(long_part, std::string(100, 'b'), "tail");
    ASSERT_EQ(joined.size(), 255u);
    EXPECT_EQ(joined.view().substr(0, 200), long_part);
    EXPECT_EQ(joined.view().substr(200), std::string(55, 'b'));
}

TEST(BoundedText, AssignmentFromItselfIsSafe)
{
    BoundedText<5> text = "12";
    // The target is also an argument, so its old value must survive until it is read: 12 becomes
    // 012, then 0012.
    text = Join("0", text);
    text = Join("0", text);
    EXPECT_EQ(text, "0012");
}

TEST(BoundedText, EqualityNeedsSameLengthAndBytes)
{
    EXPECT_TRUE(BoundedText<12>("A.B") == Text("A.B"));
    EXPECT_FALSE(BoundedText<12>("a.b") == Text("A.B"));
    // A trailing blank counts; the shorter text is not padded before comparing.
    EXPECT_FALSE(BoundedText<12>("A.B ") == Text("A.B"));
}

struct SubTextCase {
    const char* s;
    int index;
    int count;
    const char* expected;
};

TEST(BoundedText, SubTextAtTheEnds)
{
    // An index below 1 is taken as 1 without using up the count, so -7 with count 1 still gives A.
    // A count past the end is cut short, and a zero or negative one gives an empty text.
    const SubTextCase cases[] = {
        {"ABC", 5, 2, ""},
        {"ABC", 2, 40, "BC"},
        {"ABC", 0, 2, "AB"},
        {"ABC", -7, 1, "A"},
        {"ABC", 4, 1, ""},
        {"ABC", 3, 1, "C"},
        {"ABC", 1, 0, ""},
        {"ABC", 1, -3, ""},
        {"", 1, 5, ""},
        {"ABC", 1, 3, "ABC"},
        {"ABCDEF", 2, 3, "BCD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubText(c.s, c.index, c.count), c.expected) << c.s << " " << c.index << " " << c.count;
}

TEST(BoundedText, SubTextOfAFullLineReachesTheLastCharacter)
{
    // Z is character 255, the last that fits; index 256 is already past the end.
    std::string line(254, 'x');
    line += 'Z';
    EXPECT_EQ(SubText(line, 255, 10), "Z");
    EXPECT_EQ(SubText(line, 256, 10), "");
}

struct FindTextCase {
    const char* sub;
    const char* s;
    int expected;
};

TEST(BoundedText, FindTextGivesTheFirstPositionOrZero)
{
    const FindTextCase cases[] = {
        {"@", "", 0},
        {"de:", "x de: de:", 3},
        {"@", "@", 1},
        {"@", "ab@", 3},
        {"abc", "ab", 0},
        {"/S", "/SA:", 1},
        {"/S", "x/Sfoo", 2},
        {"?", "/Dcat?.txt ", 6},
        {"zz", "azzbzz", 2},
        // Searched from the places of the last byte: the first place wins,
        // and a last byte seen early or twice is no match by itself.
        {"de RUDAK>", "QQ1AB> de RUDAK> x de RUDAK>", 8},
        {"aab", "aaab", 2},
        {"a:", "a:a:", 1},
        {"xy>", "y>xy>", 3},
        {"de:", "de", 0},
        {"Msg #", "Msg #", 1},
        {"Msg #", "#Msg x #Msg #", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindText(c.sub, c.s), c.expected) << c.sub << " in " << c.s;
}

TEST(BoundedText, NumberTextHasNoLeadingZeros)
{
    EXPECT_EQ(NumberText(0), "0");
    EXPECT_EQ(NumberText(7), "7");
    EXPECT_EQ(NumberText(65535), "65535");
    // The largest 32-bit unsigned value, which a signed 32-bit conversion would turn negative.
    EXPECT_EQ(NumberText(4294967295u), "4294967295");
}

} // namespace

} // namespace mirvel
