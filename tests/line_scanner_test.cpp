// Reading a catalogue line by line: line ends, the Ctrl-Z that ends DOS
// text, line numbers and offsets, lines too long to be entries, and which
// lines can hold the query's word; from memory, in blocks of every size,
// and through the catalogue reader from a file and from a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "find/match/line_scanner.h"
#include "find/read/catalogue_reader.h"
#include "test_support.h"
#include "vector_path_fixture.h"

namespace mirvel {

namespace {

struct Seen {
    std::string line;
    std::uint64_t number;
    bool may_match;
    bool too_long = false;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << seen.number << (seen.may_match ? "+" : "-") << (seen.too_long ? "L" : "") << " '"
               << seen.line.substr(0, 40) << "' (" << seen.line.size() << ")";
}

auto Collect(std::vector<Seen>& seen)
{
    return [&](const ScannedLine& line) {
        seen.push_back({std::string(line.bytes), line.number, line.may_match, line.too_long});
    };
}

std::vector<Seen> FromMemory(const std::string& bytes, const std::string& literal)
{
    std::vector<Seen> seen;
    ScanText(bytes, literal, Collect(seen));
    return seen;
}

// The bytes handed over as the reader hands them: in blocks of at most
// block_size that end at a line end, the last at the text's end, and a
// line longer than a block passed over piece by piece, in a block of its
// own.
void ScanInBlocks(LineScanner& scanner, std::string_view text, std::size_t block_size, const auto& visit)
{
    for (std::size_t at = 0;;) {
        std::string_view window = text.substr(at, block_size);
        if (at + window.size() == text.size()) {
            ScanBlock(scanner, {.bytes = window, .offset = at, .end = BlockEnd::TextEnd}, visit);
            return;
        }
        std::size_t last = window.rfind('\n');
        if (last != std::string_view::npos) {
            ScanBlock(scanner, {.bytes = window.substr(0, last + 1), .offset = at, .end = BlockEnd::LineEnd}, visit);
            at += last + 1;
            continue;
        }
        LongLine line = StartLongLine(at);
        std::size_t piece = at, end = std::string_view::npos;
        for (; piece < text.size() && end == std::string_view::npos; piece += block_size) {
            end = TakeLongLine(line, text.substr(piece, block_size));
            if (end != std::string_view::npos)
                end += piece;
        }
        ScanBlock(scanner, LongLineBlock(line, end == std::string_view::npos), visit);
        if (end == std::string_view::npos)
            return;
        at = end + 1;
    }
}

std::vector<Seen> InBlocks(const std::string& bytes, const std::string& literal, std::size_t block_size,
    ScannedLines lines = ScannedLines::Every)
{
    std::vector<Seen> seen;
    LineScanner scanner = MakeLineScanner(literal, lines);
    ScanInBlocks(scanner, bytes, block_size, Collect(seen));
    return seen;
}

// The scanner by each vector path.
class LineScannerTest : public test_support::VectorPathTest { };

TEST_P(LineScannerTest, LineEndsAndTheWord)
{
    struct Case {
        const char* what;
        std::string bytes, literal;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"CR LF and LF alike", "eins\r\nzwei\ndrei\r\n", "", {{"eins", 1, true}, {"zwei", 2, true}, {"drei", 3, true}}},
        {"CR CR LF: both CRs belong to the line end", "eins\r\r\nzwei\r\n", "", {{"eins", 1, true}, {"zwei", 2, true}}},
        {"a CR inside a line is text", "a\rb\r\n", "", {{"a\rb", 1, true}}},
        {"a last line without its end", "eins\r\nzwei", "", {{"eins", 1, true}, {"zwei", 2, true}}},
        {"CRs at the very end belong to the last line's end", "eins\r\nzwei\r\r", "",
            {{"eins", 1, true}, {"zwei", 2, true}}},
        {"CRs alone after the last LF are no line", "eins\r\n\r", "", {{"eins", 1, true}}},
        {"a Ctrl-Z is text to the scanner",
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
    for (const Case& c : cases) {
        EXPECT_EQ(FromMemory(c.bytes, c.literal), c.expected) << c.what;
        for (std::size_t block : {1u, 2u, 3u, 7u})
            EXPECT_EQ(InBlocks(c.bytes, c.literal, block), c.expected) << c.what << ", blocks of " << block;
    }
}

// Where no runs are needed, an entry that lacks the word is only counted;
// every other line is still handed on, with its own number.
TEST_P(LineScannerTest, SkipsOnlyEntriesThatLackTheWord)
{
    const std::string entry = "0001 A.TXT         QQ1ABC   QQ0BBS   QQ2CD  05.08.93 123 AMS Bahndaten";
    const std::string with_word = "0002 B.TXT         QQ1ABC   QQ0BBS   QQ2CD  05.08.93 123 AMS Zephyrine";
    const std::string long_entry = "0003 C.TXT         " + std::string(LongestLine, 'x');
    const struct {
        std::string line;
        bool visited;
    } lines[] = {
        {entry, false},
        {with_word, true},
        {"10000 D.TXT        QQ1ABC   QQ0BBS   QQ2CD  05.08.93 123 AMS five digits", true},
        {"----- Do 05.08.93 -----", true},
        {"a line of another program", true},
        {"0004 SHORT.TXT", true},       // too short for an entry
        {"0005 A\nB.TXT      x", true}, // an LF in the name: two other lines
        {long_entry, true},             // longer than 64 KiB: never an entry
        {"", true},
        {entry, false},
        {"0006 E.TXT         zephyrine in lower case", true},
        {entry, false},
    };
    std::string bytes;
    std::vector<Seen> expected;
    std::uint64_t number = 0;
    for (int copy = 0; copy < 3; ++copy) {
        for (const auto& line : lines) {
            bytes += line.line + "\r\n";
            std::size_t start = 0;
            for (std::size_t end = line.line.find('\n'); start != std::string::npos;
                 start = end == std::string::npos ? end : end + 1, end = line.line.find('\n', start)) {
                std::string piece = line.line.substr(start, end == std::string::npos ? end : end - start);
                ++number;
                bool too_long = piece.size() > LongestLine;
                if (line.visited)
                    expected.push_back({too_long ? piece.substr(0, LongestLine + 1) : piece, number,
                        !too_long && piece.find("ephyrine") != std::string::npos, too_long});
            }
        }
    }
    for (std::size_t block : {1u, 7u, 64u, 100u, 4096u, 1u << 20})
        EXPECT_EQ(InBlocks(bytes, "ZEPHYRINE", block, ScannedLines::SkipEntriesWithoutLiteral), expected)
            << "blocks of " << block;
}

// The word is looked for 64 bytes at a time together with the line ends:
// a line that holds it is found wherever those 64 bytes begin, also when
// the line before holds the word in the same 64 bytes.
TEST_P(LineScannerTest, AWordIsFoundWhereverItsLineStandsAmongTheVectorsBytes)
{
    const std::string short_one = "0002 B.TXT         zephyrine";
    const std::string long_one = "0003 C.TXT         " + std::string(20, 'x') + "Zephyrine" + std::string(90, 'x');
    const std::string plain = "0001 A.TXT         QQ1ABC   QQ0BBS   QQ2CD  05.08.93 123 AMS Bahndaten";
    for (std::size_t pad = 0; pad < 130; ++pad) {
        std::string bytes =
            std::string(pad, '-') + "\n" + short_one + "\r\n" + long_one + "\r\n" + plain + "\r\n" + plain;
        const std::vector<Seen> expected = {
            {std::string(pad, '-'), 1, false}, {short_one, 2, true}, {long_one, 3, true}};
        for (std::size_t block : {64u * 1024u, 200u})
            EXPECT_EQ(InBlocks(bytes, "ZEPHYRINE", block, ScannedLines::SkipEntriesWithoutLiteral), expected)
                << pad << " bytes before, blocks of " << block;
    }
}

TEST_P(LineScannerTest, ALineLongerThan64KiBKeepsOnlyItsFirstBytes)
{
    const std::string at_limit(LongestLine, 'x');
    const std::string beyond(LongestLine + 1, 'y');
    const std::string huge(3 * LongestLine, 'z');
    std::string bytes = at_limit + "\r\n" + beyond + "\r\n" + huge + "\nend\r\n" + huge;
    std::vector<Seen> expected = {{at_limit, 1, true, false}, {beyond, 2, false, true},
        {huge.substr(0, LongestLine + 1), 3, false, true}, {"end", 4, true, false},
        {huge.substr(0, LongestLine + 1), 5, false, true}};
    EXPECT_EQ(FromMemory(bytes, ""), expected);
    for (std::size_t block : {1000u, 4096u, 65536u, 65537u}) {
        EXPECT_EQ(InBlocks(bytes, "", block), expected) << block;
    }
}

MIRVEL_ON_EVERY_VECTOR_PATH(LineScannerTest);

TEST(LineScanner, OffsetsPointAtEachLinesStart)
{
    std::string bytes = "eins\r\nzwei\n\r\ndrei";
    std::vector<std::uint64_t> offsets;
    LineScanner scanner = MakeLineScanner("");
    ScanInBlocks(scanner, bytes, 3, [&](const ScannedLine& line) { offsets.push_back(line.offset); });
    EXPECT_EQ(offsets, (std::vector<std::uint64_t> {0, 6, 11, 13}));
}

// The text the reader hands on, from a file and from a pipe.
std::string ReadThrough(const std::string& path)
{
    CatalogueReader reader = OpenCatalogueReader(path, false);
    std::string text;
    ReadCatalogueText(reader, [&](const TextBlock& block) { text.append(block.bytes); });
    if (reader.handle > 2)
        close(reader.handle);
    return text;
}

// The lines the reader's blocks hold, as the scanner sees them.
std::vector<Seen> LinesThrough(const std::string& path)
{
    CatalogueReader reader = OpenCatalogueReader(path, false);
    std::vector<Seen> seen;
    LineScanner scanner = MakeLineScanner("QQ1ABC");
    ReadCatalogueText(reader, [&](const TextBlock& block) { ScanBlock(scanner, block, Collect(seen)); });
    if (reader.handle > 2)
        close(reader.handle);
    return seen;
}

// Bytes written into a pipe in pieces of piece bytes, read by read.
template <typename Read>
auto ThroughPipe(const std::string& bytes, std::size_t piece, Read read)
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    pid_t writer = fork();
    if (writer == 0) {
        close(ends[0]);
        for (std::size_t written = 0; written < bytes.size();) {
            ssize_t count = write(ends[1], bytes.data() + written, std::min(piece, bytes.size() - written));
            if (count <= 0)
                _exit(1);
            written += static_cast<std::size_t>(count);
        }
        _exit(0);
    }
    close(ends[1]);
    auto result = read("/dev/fd/" + std::to_string(ends[0]));
    close(ends[0]);
    int status = 0;
    waitpid(writer, &status, 0);
    return result;
}

// Blocks end at line ends however long the lines: a file's windows and a
// pipe's reads hand the same lines as the whole text scanned at once, also
// for lines longer than a read or a window, and for those whose line end
// is a long run of CRs.
TEST(CatalogueReader, BlocksEndAtLineEndsHoweverLongTheLines)
{
    const std::string entry = "0001 A.TXT         QQ1ABC   QQ0BBS   QQ2CD  05.08.93 123 AMS Bahndaten";
    const std::string lines[] = {
        entry,
        std::string(300 * 1024, 'a') + "QQ1ABC",                                 // longer than a read
        std::string(3 * 1024 * 1024, 'b'),                                       // longer than a window
        "QQ1ABC short" + std::string(400 * 1024, '\r'),                          // its line end a long run of CRs
        std::string(300 * 1024, '\r'),                                           // an empty line so
        std::string(LongestLine - 1, 'c') + std::string(300 * 1024, '\r') + "d", // too long after its CRs
        entry,
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    for (const std::string& last : {std::string(), std::string("the last line"), std::string(3 << 20, 'e') + "\r\r"}) {
        const std::string whole = text + last;
        std::vector<Seen> expected;
        ScanText(whole, "QQ1ABC", Collect(expected));
        test_support::TemporaryDirectory directory;
        std::string path = directory / "afu";
        test_support::WriteBytes(path, whole + "\x1A");
        EXPECT_EQ(LinesThrough(path), expected) << "a file, last line of " << last.size();
        // The same lines asked for apart from a pass, block by block.
        CatalogueReader reader = OpenCatalogueReader(path, false);
        std::vector<Seen> apart;
        LineScanner scanner = MakeLineScanner("QQ1ABC");
        std::string buffer;
        for (TextBlock block; block.end != BlockEnd::TextEnd;) {
            block = LinesAt(reader, block.next, 64 * 1024, buffer);
            ScanBlock(scanner, block, Collect(apart));
        }
        close(reader.handle);
        EXPECT_EQ(apart, expected) << "apart, last line of " << last.size();
        EXPECT_EQ(ThroughPipe(whole + "\x1A", 100000, LinesThrough), expected)
            << "a pipe, last line of " << last.size();
    }
}

// A file is read a window at a time: the windows join up, each where the
// last ended, and the text still ends at its Ctrl-Z.
TEST(CatalogueReader, AFileOfManyWindowsIsReadWhole)
{
    std::string text;
    for (std::size_t line = 0; text.size() < 5 * 1024 * 1024 + 77; ++line)
        text += "0001 LINE" + std::to_string(line) + std::string(line % 200, 'x') + "\r\n";
    test_support::TemporaryDirectory directory;
    std::string path = directory / "afu";
    test_support::WriteBytes(path, text + "\x1A");
    CatalogueReader reader = OpenCatalogueReader(path, false);
    std::string read;
    bool joined = true, at_line_ends = true, ended = false;
    ReadCatalogueText(reader, [&](const TextBlock& block) {
        joined = joined && block.offset == read.size() && !ended;
        at_line_ends = at_line_ends && (block.end == BlockEnd::TextEnd || block.bytes.ends_with('\n'));
        ended = block.end == BlockEnd::TextEnd;
        read.append(block.bytes);
    });
    close(reader.handle);
    EXPECT_TRUE(joined);
    EXPECT_TRUE(at_line_ends);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(read == text) << read.size() << " bytes read of " << text.size();
}

// A visitor that has had enough ends the reading there: no line after it
// is handed, and no block after its block is read, from a file of many
// windows as from a stream.
TEST(CatalogueReader, AVisitorThatHasEnoughEndsTheReadingThere)
{
    std::string text;
    for (std::size_t line = 0; text.size() < 5 * 1024 * 1024; ++line)
        text += "0001 LINE" + std::to_string(line) + "\r\n";
    test_support::TemporaryDirectory directory;
    std::string path = directory / "afu";
    test_support::WriteBytes(path, text);
    auto first_lines = [](const std::string& from) {
        CatalogueReader reader = OpenCatalogueReader(from, false);
        LineScanner scanner = MakeLineScanner("");
        std::size_t blocks = 0, lines = 0;
        bool whole = ReadCatalogueText(reader, [&](const TextBlock& block) {
            ++blocks;
            return ScanBlock(scanner, block, [&](const ScannedLine&) { return ++lines < 3; });
        });
        if (reader.owns_handle)
            close(reader.handle);
        return std::tuple {whole, blocks, lines};
    };
    EXPECT_EQ(first_lines(path), std::tuple(false, 1u, 3u));
    EXPECT_EQ(ThroughPipe(text, 4096, first_lines), std::tuple(false, 1u, 3u));
    // A visitor that takes every line reads every block.
    CatalogueReader reader = OpenCatalogueReader(path, false);
    std::size_t blocks = 0;
    EXPECT_TRUE(ReadCatalogueText(reader, [&](const TextBlock&) { ++blocks; }));
    close(reader.handle);
    EXPECT_GT(blocks, 1u);
}

// Lines are read back by offset, in catalogue order or any other, from
// blocks held for the purpose: a line across two blocks, one longer than a
// block, and the last line without its end all come back whole.
TEST(CatalogueReader, LinesReadBackByOffsetComeBackWhole)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 3000; ++i)
        lines.push_back("0001 LINE" + std::to_string(i) + std::string(i % 150, 'x'));
    lines[1000] = std::string(40000, 'L');
    lines[2000] = std::string(LongestLine, 'M');
    std::string text;
    std::vector<std::uint64_t> offsets;
    for (const std::string& line : lines) {
        offsets.push_back(text.size());
        text += line + (offsets.size() % 3 == 0 ? "\n" : "\r\n");
    }
    text.resize(text.size() - 2); // the last line has no end
    lines.back().pop_back();
    test_support::TemporaryDirectory directory;
    std::string path = directory / "afu";
    test_support::WriteBytes(path, text);
    CatalogueReader reader = OpenCatalogueReader(path, false);
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<std::size_t> shuffled = order;
    std::reverse(shuffled.begin(), shuffled.end());
    for (std::size_t i = 0; i + 7 < shuffled.size(); i += 7)
        std::swap(shuffled[i], shuffled[i + 5]);
    std::string buffer;
    for (const auto* sequence : {&order, &shuffled}) {
        for (std::size_t i : *sequence)
            ASSERT_EQ(LineAt(reader, offsets[i], buffer), lines[i]) << "line " << i;
    }
    close(reader.handle);
}

TEST(CatalogueReader, TheTextEndsAtTheFirstCtrlZAmongTheLast128Bytes)
{
    const std::string early = std::string("a\x1A") + std::string(200, 'b');
    const struct {
        const char* what;
        std::string bytes, text;
    } cases[] = {
        {"no Ctrl-Z", "eins\r\n", "eins\r\n"},
        {"a final Ctrl-Z", "eins\r\n\x1A", "eins\r\n"},
        {"a Ctrl-Z and bytes after it", "eins\r\n\x1A\x1Agarbage\r\n", "eins\r\n"},
        {"a Ctrl-Z before the last 128 bytes is text", early, early},
        {"the first of two among the last 128",
            std::string(300, 'x') + "\x1A" + std::string(20, 'y') + "\x1A" + std::string(10, 'z'),
            std::string(300, 'x')},
        {"a Ctrl-Z exactly 128 bytes from the end", "ab\x1A" + std::string(127, 'c'), "ab"},
        {"129 bytes from the end", "ab\x1A" + std::string(128, 'c'), "ab\x1A" + std::string(128, 'c')},
    };
    test_support::TemporaryDirectory directory;
    std::string path = directory / "afu";
    for (const auto& c : cases) {
        test_support::WriteBytes(path, c.bytes);
        EXPECT_EQ(ReadThrough(path), c.text) << c.what << ", a file";
        // The same bytes through a pipe, read in blocks as they come.
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        pid_t writer = fork();
        if (writer == 0) {
            close(ends[0]);
            std::size_t written = 0;
            while (written < c.bytes.size()) {
                ssize_t count =
                    write(ends[1], c.bytes.data() + written, std::min<std::size_t>(7, c.bytes.size() - written));
                if (count <= 0)
                    _exit(1);
                written += static_cast<std::size_t>(count);
            }
            _exit(0);
        }
        close(ends[1]);
        EXPECT_EQ(ReadThrough("/dev/fd/" + std::to_string(ends[0])), c.text) << c.what << ", a pipe";
        close(ends[0]);
        int status = 0;
        waitpid(writer, &status, 0);
    }
}

} // namespace

} // namespace mirvel
