// Reading a catalogue line by line: line ends, the final Ctrl-Z, line
// numbers, and which lines can hold the query's word, from memory and from
// a file read in blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "find/line_scanner.h"
#include "test_support.h"

namespace {

struct Seen {
    std::string line;
    std::size_t number;
    bool may_match;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << seen.number << (seen.may_match ? "+" : "-") << " '" << seen.line.substr(0, 40) << "'";
}

std::vector<Seen> FromMemory(const std::string& bytes, const std::string& literal)
{
    std::vector<Seen> seen;
    ScanLines(bytes, literal, [&](std::string_view line, std::size_t number, bool may_match) {
        seen.push_back({std::string(line), number, may_match});
    });
    return seen;
}

TEST(LineScanner, LineEndsCtrlZAndTheWord)
{
    struct Case {
        const char* what;
        std::string bytes, literal;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"CR LF and LF alike", "eins\r\nzwei\ndrei\r\n", "", {{"eins", 1, true}, {"zwei", 2, true}, {"drei", 3, true}}},
        {"a last line without its end", "eins\r\nzwei", "", {{"eins", 1, true}, {"zwei", 2, true}}},
        {"the final Ctrl-Z ends the text", "eins\r\n\x1A", "", {{"eins", 1, true}}},
        {"a Ctrl-Z inside a line is text",
            "a\x1A"
            "b\r\n",
            "",
            {{"a\x1A"
              "b",
                1, true}}},
        {"empty lines count", "\r\n\r\nx\r\n", "", {{"", 1, true}, {"", 2, true}, {"x", 3, true}}},
        {"only the lines with the word may match", "QQ1ABC\r\nQQ2CD\r\nqq1abc\r\n", "QQ1ABC",
            {{"QQ1ABC", 1, true}, {"QQ2CD", 2, false}, {"qq1abc", 3, true}}},
        {"a word across a line end is no match", "QQ1\r\nABC\r\n", "QQ1ABC", {{"QQ1", 1, false}, {"ABC", 2, false}}},
        {"nothing at all", "", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromMemory(c.bytes, c.literal), c.expected) << c.what;
}

TEST(LineScanner, AFileReadInBlocksGivesTheSameLines)
{
    // Lines far longer than a read, and the word where reads end.
    std::string bytes;
    for (std::size_t length : {10u, 300000u, 5u, 1u << 18, 1000000u, 3u}) {
        std::string line(length, 'x');
        line[length / 2] = 'Z';
        bytes += line;
        bytes += length % 2 == 0 ? "\r\n" : "\n";
    }
    for (std::size_t at = 1; at < 4; ++at)
        std::copy_n("ZEPHYR", 6, bytes.begin() + static_cast<std::ptrdiff_t>((1u << 18) * at - 3));
    bytes += "\x1A";
    test_support::TemporaryDirectory directory;
    std::string path = directory / "afu";
    test_support::WriteBytes(path, bytes);
    for (std::string literal : {"", "ZEPHYR"}) {
        int handle = open(path.c_str(), O_RDONLY);
        ASSERT_GE(handle, 0);
        std::vector<Seen> seen;
        EXPECT_TRUE(ScanLines(handle, literal, [&](std::string_view line, std::size_t number, bool may_match) {
            seen.push_back({std::string(line), number, may_match});
        }));
        close(handle);
        EXPECT_EQ(seen, FromMemory(bytes, literal)) << literal;
        EXPECT_EQ(seen.size(), 6u);
    }
}

} // namespace
