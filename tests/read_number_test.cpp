/*
 * Runs number input through two tables of cases, one for the reader that works on an open file and
 * one for the bare token conversion. Each reader row goes through a real file: its bytes are
 * written out, opened, read once for a number, and whatever remains is gathered and compared. The
 * pending error code is taken after the open, the read and the close, so each step answers for its
 * own failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "io/console.h"
#include "io/number_token.h"
#include "io/pending_error.h"
#include "test_support.h"

namespace mirvel {

namespace {

// Rows that fail expect value 0 with code 106, but running out of input also gives 0, with code 0;
// only the code tells them apart.
struct NumberCase {
    const char* name;
    std::string input;
    std::int32_t value;
    std::uint16_t code;
    // A line end is consumed with its number, while Ctrl-Z stays: "42\x1Ajunk" leaves "\x1Ajunk".
    std::string left_unread; // what the next reader would still get
};

TEST(ReadNumber, TakesOneNumberAndTheRestOfItsLine)
{
    // Hexadecimal may fill all 32 bits, so $FFFFFFFF comes back as -1, while decimal stops at
    // 2147483647. In the row of 32 ones the dropped x is not what fails: the ones alone are too
    // large.
    const NumberCase cases[] = {
        {"leading blanks", "  12\n", 12, 0, ""},
        {"an empty line first", "\n7\n", 7, 0, ""},
        {"blank lines and tabs first", " \t\r\n\n \t 7 \n", 7, 0, ""},
        {"rest of line skipped, next line kept", "12 and more\nnext\n", 12, 0, "next\n"},
        {"letters after digits", "12abc\n", 0, 106, ""},
        {"hexadecimal", "$1F\n", 31, 0, ""},
        {"hexadecimal lower case", "$ff\n", 255, 0, ""},
        {"negative", "-5\n", -5, 0, ""},
        {"plus sign", "+9\n", 9, 0, ""},
        {"beyond 16 bits", "65541\n", 65541, 0, ""},
        {"largest decimal", "2147483647\n", 2147483647, 0, ""},
        {"decimal too large", "2147483648\n", 0, 106, ""},
        {"largest hexadecimal", "$FFFFFFFF\n", -1, 0, ""},
        {"hexadecimal too large", "$100000000\n", 0, 106, ""},
        {"sign alone", "-\n", 0, 106, ""},
        {"dollar alone", "$\n", 0, 106, ""},
        {"sign after dollar", "$-1\n", 0, 106, ""},
        {"decimal with hex digit", "1A\n", 0, 106, ""},
        {"end of input first", "", 0, 0, ""},
        {"blanks then end of input", "  \n \n", 0, 0, ""},
        {"Ctrl-Z first",
            " \x1A"
            "5\n",
            0, 0,
            "\x1A"
            "5\n"},
        {"Ctrl-Z ends the token", "42\x1Ajunk", 42, 0, "\x1Ajunk"},
        {"no line end after number", "42", 42, 0, ""},
        {"only 32 bytes of a token count", std::string(32, '0') + "99\n", 0, 0, ""},
        {"the 32 bytes that count make the number", std::string(31, '0') + "9" + "x\n", 9, 0, ""},
        {"a 33rd byte is dropped, not judged", std::string(32, '1') + "x\n", 0, 106, ""},
        {"CR is a blank", "12\r\nnext", 12, 0, "next"},
    };
    for (const auto& c : cases) {
        test_support::TemporaryDirectory directory;
        std::string path = directory / "keyboard";
        test_support::WriteBytes(path, c.input);
        TextFile input;
        AssignFile(input, PathText(path));
        OpenForReading(input);
        ASSERT_EQ(TakeErrorCode(), 0);
        std::int32_t value = ReadNumberFrom(input);
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(TakeErrorCode(), c.code) << c.name;
        // Nothing beyond the number's line may have been taken.
        std::string rest(reinterpret_cast<const char*>(input.buffer) + input.position, input.end - input.position);
        char chunk[256];
        // Reads the descriptor directly, past the buffer, so it must follow the copy of the
        // buffered bytes to keep them in file order.
        for (ssize_t count; (count = read(input.handle, chunk, sizeof chunk)) > 0;)
            rest.append(chunk, static_cast<std::size_t>(count));
        EXPECT_EQ(rest, c.left_unread) << c.name;
        CloseFile(input);
        EXPECT_EQ(TakeErrorCode(), 0);
    }
}

// The sign goes before the dollar: "-$10" is -16. "-2147483648" is refused although it would fit
// the type, yet $80000000 gives that same value.
TEST(ParseNumberToken, ConvertsSignsAndBases)
{
    const struct {
        const char* token;
        bool valid;
        std::int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"007", true, 7},
        {"-$10", true, -16},
        {"$7FFFFFFF", true, 2147483647},
        {"$80000000", true, static_cast<std::int32_t>(0x80000000u)},
        {"-2147483647", true, -2147483647},
        {"-2147483648", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"$g", false, 0},
        {"1 2", false, 0},
        {"+-1", false, 0},
    };
    for (const auto& c : cases) {
        // No valid row expects 123, so a conversion that reports success without storing a value
        // fails here.
        std::int32_t value = 123;
        EXPECT_EQ(ParseNumberToken(c.token, value), c.valid) << c.token;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.token;
        }
    }
}

} // namespace

} // namespace mirvel
