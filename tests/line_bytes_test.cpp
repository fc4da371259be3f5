// The bytes of a source line, without any file: which bytes end a line, and
// the runs the reader takes whole, found sixteen or eight bytes at a time
// and then byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "text/line_bytes.h"
#include "vector_path_fixture.h"

namespace mirvel {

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

// The runs are found by the kernel of the chosen vector path: each case
// runs on every path.
class LineRunTest : public test_support::VectorPathTest { };

// Every byte at every place of runs from empty to past two of the widest
// vectors, so that it falls in a vector, in a word and in the bytes left at
// the end.
TEST_P(LineRunTest, ARunEndsAtTheFirstByteThatStopsIt)
{
    for (std::size_t length = 0; length <= 140; ++length) {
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

// A byte that is looked at but does not stop the run (a control byte, and
// for the line end's run a byte beyond ASCII) just before one that does,
// in one vector: the run goes on past the first to the second.
TEST_P(LineRunTest, AByteThatOnlyLooksLikeAStopIsPassed)
{
    for (std::size_t place = 0; place < 70; ++place) {
        for (std::size_t gap = 1; gap < 10; ++gap) {
            for (char suspect : {'\x01', '\x1F', '\t', '\x80'}) {
                std::string line(140, 'a');
                line[place] = suspect;
                line[place + gap] = '\r';
                const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
                ASSERT_EQ(LineRunLength(bytes, line.size()), place + gap) << place << " " << gap;
                std::size_t ascii_run = suspect == '\x80' ? place : place + gap;
                ASSERT_EQ(AsciiLineRunLength(bytes, line.size()), ascii_run) << place << " " << gap;
            }
        }
    }
}

TEST_P(LineRunTest, ARunStopsAtTheFirstOfTwoAndNeverLooksPastItsCount)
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

MIRVEL_ON_EVERY_VECTOR_PATH(LineRunTest);

} // namespace

} // namespace mirvel
