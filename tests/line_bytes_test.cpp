// The bytes of a source line, without any file: which bytes end a line, and
// the runs the reader takes whole, found sixteen or eight bytes at a time
// and then byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "text/line_bytes.h"

namespace {

bool EndsALine(int byte) { return byte == '\r' || byte == '\n' || byte == 0x1A; }

TEST(LineBytesTest, OnlyCrLfAndCtrlZEndALineAndTheUpperHalfIsBeyondAscii)
{
    for (int byte = 0; byte < 256; ++byte) {
        LineByteClass expected = EndsALine(byte) ? LineByteClass::LineEnd
            : byte >= 0x80                       ? LineByteClass::BeyondAscii
                                                 : LineByteClass::Ascii;
        EXPECT_EQ(ClassOfLineByte(byte), expected) << byte;
        EXPECT_EQ(ClassOfLineByte(static_cast<char>(byte)), expected) << byte << " as a char";
    }
}

// Every byte at every place of runs from empty to past three vectors, so
// that it falls in a vector, in a word and in the bytes left at the end.
TEST(LineBytesTest, ARunEndsAtTheFirstByteThatStopsIt)
{
    for (std::size_t length = 0; length <= 50; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string line(length, 'a');
                line[place] = static_cast<char>(byte);
                const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
                std::size_t to_line_end = EndsALine(byte) ? place : length;
                std::size_t to_beyond_ascii = EndsALine(byte) || byte >= 0x80 ? place : length;
                ASSERT_EQ(LineRunLength(bytes, length), to_line_end) << length << " bytes, " << byte << " at " << place;
                ASSERT_EQ(AsciiLineRunLength(bytes, length), to_beyond_ascii)
                    << length << " bytes, " << byte << " at " << place;
            }
        }
    }
}

TEST(LineBytesTest, ARunStopsAtTheFirstOfTwoAndNeverLooksPastItsCount)
{
    std::string line(40, 'a');
    line[21] = '\xC3';
    line[30] = '\n';
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    EXPECT_EQ(LineRunLength(bytes, line.size()), 30u);
    EXPECT_EQ(AsciiLineRunLength(bytes, line.size()), 21u);
    // Bytes from count on are not the run's, whatever they are.
    EXPECT_EQ(LineRunLength(bytes, 30), 30u);
    EXPECT_EQ(AsciiLineRunLength(bytes, 21), 21u);
    EXPECT_EQ(LineRunLength(bytes, 0), 0u);
}

} // namespace
