#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/ascii.h"
#include "text/text_helpers.h"

namespace mirvel {

namespace {

// Lines of eight bytes and more are folded a word at a time: every byte,
// at the edges of the words and in a last word that overlaps, folds as a
// byte alone does.
TEST(UpperText, LongTextsFoldEveryByteAsAByteAlone)
{
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t place : {0u, 7u, 8u, 12u, 15u}) {
            std::string text = "a`z{@AZ[bcdefgh-";
            text[place] = static_cast<char>(byte);
            std::string expected;
            for (char c : text)
                expected += static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
            for (std::size_t length : {place + 1, text.size()}) {
                if (length >= 8)
                    ASSERT_EQ(UpperText(std::string_view(text).substr(0, length)), expected.substr(0, length))
                        << byte << " at " << place;
            }
        }
    }
}

// Every byte alone: only a to z and the three lower-case umlauts change,
// to their upper-case forms. The other accented letters, the upper-case
// umlauts and ß, which has no upper-case form in code page 437, stay.
TEST(UpperText, OnlyLowerCaseLettersAndTheUmlautsChange)
{
    const std::string lower = "abcdefghijklmnopqrstuvwxyz\x84\x94\x81"; // ä ö ü
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8E\x99\x9A"; // Ä Ö Ü
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        Text result = UpperText(std::string_view(&in, 1));
        ASSERT_EQ(result.size(), 1u);
        std::size_t at = lower.find(in);
        char expected = at == std::string::npos ? in : upper[at];
        EXPECT_EQ(result.bytes[0], expected) << "byte " << byte;
    }
    // A text shorter than a word folds byte by byte as well.
    EXPECT_EQ(UpperText("gr\xE1\x81\xE1"
                        "e")
                  .view(),
        "GR\xE1\x9A\xE1"
        "E");
    EXPECT_EQ(UpperText("").view(), "");
}

// Every byte at every place of the word, among neighbours at both edges
// of printable ASCII and beside a second byte that borrows or carries:
// the word is printable exactly when each of its bytes is.
TEST(AllPrintableAscii, AWordIsPrintableWhenEachOfItsBytesIs)
{
    auto printable = [](int byte) { return byte >= 0x20 && byte <= 0x7E; };
    for (const char* neighbours : {"        ", "~~~~~~~~", "a ~Z0 ~z"}) {
        for (std::size_t place = 0; place < 8; ++place) {
            for (int byte = 0; byte < 256; ++byte) {
                for (int other : {0x20, 0x00, 0x1F, 0x7F, 0x80, 0xFF}) {
                    for (std::size_t other_place : {(place + 1) % 8, (place + 7) % 8}) {
                        char bytes[8];
                        std::memcpy(bytes, neighbours, 8);
                        bytes[other_place] = static_cast<char>(other);
                        bytes[place] = static_cast<char>(byte);
                        std::uint64_t word;
                        std::memcpy(&word, bytes, 8);
                        bool expected = printable(byte) && printable(other);
                        ASSERT_EQ(AllPrintableAscii(word), expected)
                            << "byte " << byte << " at " << place << ", " << other << " at " << other_place;
                    }
                }
            }
        }
    }
}

TEST(ZeroPadNumber, PadsToTheWidthAndKeepsLongerNumbers)
{
    const struct {
        std::uint16_t value;
        int width;
        const char* expected;
    } cases[] = {
        {7, 4, "0007"},
        {0, 4, "0000"},
        {999, 4, "0999"},
        {1234, 4, "1234"},
        {65535, 4, "65535"},
        {12, 0, "12"},
        {12, -3, "12"},
        {5, 5, "00005"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZeroPadNumber(c.value, c.width), c.expected) << c.value;
}

TEST(DateStamp, FormatsWeekdayDayMonthAndTwoDigitYear)
{
    const struct {
        CalendarDate date;
        const char* expected;
    } cases[] = {
        {{2004, 3, 7, 0}, "So 07.03.04"},
        {{1993, 8, 5, 4}, "Do 05.08.93"},
        {{2000, 1, 1, 6}, "Sa 01.01.00"},
        {{2026, 12, 22, 2}, "Di 22.12.26"},
        {{1999, 10, 31, 0}, "So 31.10.99"},
        {{2101, 11, 10, 1}, "Mo 10.11.01"},
        {{2024, 5, 15, 3}, "Mi 15.05.24"},
        {{2024, 5, 17, 5}, "Fr 17.05.24"},
    };
    for (const auto& c : cases) {
        Text stamp = DateStampOf(c.date);
        EXPECT_EQ(stamp, c.expected);
        EXPECT_EQ(stamp.size(), 11u);
    }
}

TEST(JoinedParameters, EachParameterIsFollowedByABlank)
{
    const char* two[] = {"/Sa:", "/Dx"};
    EXPECT_EQ(JoinedParameters(two), "/Sa: /Dx ");
    EXPECT_EQ(JoinedParameters({}), "");

    std::string long_parameter(300, 'p');
    const char* one_long[] = {long_parameter.c_str(), "?"};
    Text joined = JoinedParameters(one_long);
    EXPECT_EQ(joined.size(), 255u);
    // A "?" beyond the 255th character is not seen.
    EXPECT_EQ(FindText("?", joined), 0);
}

} // namespace

} // namespace mirvel
