/*
 * Checks text files as DOS programs know them against real files, a FIFO and /dev/full: reading
 * lines into code page 437, the codes of failed openings, drive letters, buffered writing, and
 * appending after a Ctrl-Z or a torn line. The usual path is AssignFile, an opening call, ReadLine
 * or WriteText and WriteLine, then CloseFile. Failures are not returned but wait as one pending
 * code that all these calls share, and TakeErrorCode hands it over and clears it. The tests
 * therefore take the code after the calls they judge, and they compare the bytes on disk after
 * CloseFile, when buffered text has been written. Many tests run a table of named rows through one
 * such sequence.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "io/fatal_stop.h"
#include "io/pending_error.h"
#include "io/text_file.h"
#include "test_support.h"

namespace {

using test_support::ReadBytes;
using test_support::TemporaryDirectory;
using test_support::WriteBytes;

// GoogleTest builds a new object of this class for each test, so no test sees the files of
// another. The pending code outlives that object, which is why it is cleared separately.
class TextFileTest : public ::testing::Test {
protected:
    // A code left over from elsewhere would turn the writes of this test into silent no-ops, as
    // NothingHappensWhileACodeIsPending shows.
    void SetUp() override { TakeErrorCode(); }
    void TearDown() override { TakeErrorCode(); }

    // Writes content to a file and returns the results of exactly count reads, without asking for
    // the end of the text: "last" with a count of 4 gives "last" and three empty strings. That no
    // code is pending after the opening and after the closing is checked here, so callers need to
    // compare only the lines.
    std::vector<std::string> ReadLines(const std::string& content, int count)
    {
        // The same name serves all rows of a table; the content of the row before is replaced.
        std::string path = directory / "source";
        WriteBytes(path, content);
        TextFile file;
        AssignFile(file, PathText(path));
        OpenForReading(file);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(TakeErrorCode(), 0);
        std::vector<std::string> lines;
        // The view is copied into a std::string within the same statement, so the list does not
        // depend on what ReadLine returned staying alive.
        for (int i = 0; i < count; ++i)
            lines.emplace_back(ReadLine(file).view());
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0);
        return lines;
    }

    // Removed with its contents when the fixture object is destroyed, which comes after TearDown.
    TemporaryDirectory directory;
};

// content is the whole file, expected the result of one read after the other. Two of the three
// tests with this type also take the number of reads from the size of expected, so an extra ""
// there adds a read past the end.
struct SourceLinesCase {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
};

// The count is in pieces; a count of 0 gives an empty string. For a two-byte piece the number of
// bytes is twice the count.
std::string Repeated(const std::string& piece, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// CR LF is one line end, and so is either byte alone; "one\n\rtwo" has two, because a CR is not
// joined to an LF before it. A Ctrl-Z ends the text even in the middle of a line: "one\x1Atwo"
// gives "one" and then nothing.
TEST_F(TextFileTest, ReadLineEndsLinesAtCarriageReturnsAndLineFeeds)
{
    const std::string long_line(300, 'L');
    // The rows with 127 and 128 characters move the line end across the edge of the buffer: after
    // 127 the CR still fits and the LF does not, after 128 neither does. In both the next line
    // must be "b", with no empty line before it.
    const SourceLinesCase cases[] = {
        {"CR LF lines", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three", ""}},
        {"CR alone ends a line", "one\rtwo\r", {"one", "two", "", ""}},
        {"LF alone ends a line", "one\ntwo\nthree\n", {"one", "two", "three", ""}},
        {"LF then CR are two line ends", "one\n\rtwo", {"one", "", "two", ""}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b", ""}},
        {"a mix of all three", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"empty LF lines", "\n\nx\n", {"", "", "x", ""}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x", ""}},
        {"Ctrl-Z after the first line", "one\r\n\x1Atwo\r\n", {"one", "", "", ""}},
        {"Ctrl-Z after an LF line", "one\n\x1Atwo\n", {"one", "", "", ""}},
        {"Ctrl-Z ends a line", "one\x1Atwo\r\n", {"one", "", "", ""}},
        {"no line end at all", "last", {"last", "", "", ""}},
        {"empty file", "", {"", "", "", ""}},
        {"300-character line", long_line + "\r\nsecond\r\n", {long_line.substr(0, 255), "second", "", ""}},
        {"300-character LF line", long_line + "\nsecond\n", {long_line.substr(0, 255), "second", "", ""}},
        {"255-character line", long_line.substr(0, 255) + "\r\nnext", {long_line.substr(0, 255), "next", "", ""}},
        {"line end across the 128-byte buffer", std::string(127, 'a') + "\r\nb", {std::string(127, 'a'), "b", "", ""}},
        {"CR at byte 128, LF at 129", std::string(128, 'a') + "\r\nb", {std::string(128, 'a'), "b", "", ""}},
        {"LF at byte 128", std::string(128, 'a') + "\nb", {std::string(128, 'a'), "b", "", ""}},
        {"NUL and high bytes kept", std::string("a\0\xFF\x84", 4) + "\r\n",
            {std::string("a\0\xFF\x84", 4), "", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.content, 4), c.expected) << c.name;
}

// Texts made on Linux are UTF-8; the catalogue is code page 437 whatever
// its sources are, and DOS texts come through as their bytes.
TEST_F(TextFileTest, ReadLineTurnsUtf8LinesIntoCodePage437)
{
    // 509 two-byte characters, so the judged part of a line, 1,020 bytes, has room for just two
    // more bytes.
    const std::string a_umlauts = Repeated("\xC3\xA4", 509); // 1,018 bytes
    // Rows named "stays bytes" hold one sequence that is not accepted, and it keeps the whole line
    // unconverted, valid umlauts included. The judging reaches further than the 255 characters
    // kept: a C1 control after 300 umlauts is at byte 601 and still decides, while the \xFF behind
    // 1,020 bytes does not. Kept as bytes, 255 of a_umlauts are 127 pairs and a single \xC3.
    const SourceLinesCase cases[] = {
        {"umlauts and sharp s",
            "Gr\xC3\xBC\xC3\x9F"
            "e aus K\xC3\xB6ln\n\xC3\x84\xC3\x96\xC3\x9C\n",
            {"Gr\x81\xE1"
             "e aus K\x94ln",
                "\x8E\x99\x9A"}},
        {"e acute", "Caf\xC3\xA9\r\n", {"Caf\x82", ""}},
        {"no-break space",
            "73\xC2\xA0"
            "de\r\n",
            {"73\xFF"
             "de",
                ""}},
        {"en dash",
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x80\x93 f\xC3\xBCr alle\n",
            {"Gr\x81\xE1"
             "e ? f\x81r alle",
                ""}},
        {"emoji", "73 \xF0\x9F\x98\x80 de QQ1ABC\n", {"73 ? de QQ1ABC", ""}},
        {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n", {"??????", ""}},
        {"a combining mark is a character", "Mu\xCC\x88nchen\n", {"Mu?nchen", ""}},
        {"each line on its own",
            "f\x81r\n"
            "f\xC3\xBCr\n",
            {"f\x81r", "f\x81r"}},
        {"C1 control stays bytes",
            "Gr\xC3\xBC\xC2\x85"
            "e\n",
            {"Gr\xC3\xBC\xC2\x85"
             "e",
                ""}},
        {"stray continuation byte stays bytes", "\xC3\xBC \xBC\n", {"\xC3\xBC \xBC", ""}},
        {"overlong form stays bytes", "\xC3\xBC \xC0\xAF\n", {"\xC3\xBC \xC0\xAF", ""}},
        {"the first surrogate stays bytes", "\xC3\xBC \xED\xA0\x80\n", {"\xC3\xBC \xED\xA0\x80", ""}},
        {"the last surrogate stays bytes", "\xC3\xBC \xED\xBF\xBF\n", {"\xC3\xBC \xED\xBF\xBF", ""}},
        {"the character below the surrogates is one", "\xC3\xBC \xED\x9F\xBF\n", {"\x81 ?", ""}},
        {"the last C1 control stays bytes", "\xC3\xBC\xC2\x9F\n", {"\xC3\xBC\xC2\x9F", ""}},
        {"line ending inside a sequence stays bytes", "\xC3\xBC\xC3\n", {"\xC3\xBC\xC3", ""}},
        {"DOS text in code page 437",
            "Gr\x81\xE1"
            "e aus M\x81nchen\r\nS\x94hne\r\n",
            {"Gr\x81\xE1"
             "e aus M\x81nchen",
                "S\x94hne"}},
        {"300 characters keep 255", Repeated("\xC3\xBC", 300) + "\nnext\n", {std::string(255, '\x81'), "next"}},
        {"254 ASCII characters, then an umlaut", std::string(254, 'a') + "\xC3\xA4\n",
            {std::string(254, 'a') + "\x84", ""}},
        {"255 ASCII characters, then anything", std::string(255, 'a') + "\xC3\xA4\xC2\x85\n",
            {std::string(255, 'a'), ""}},
        {"umlaut across the 128-byte buffer", std::string(127, 'a') + "\xC3\xA4\n",
            {std::string(127, 'a') + "\x84", ""}},
        {"sequence cut by the 1,020th byte is dropped",
            a_umlauts +
                "\xE2\x82\xAC"
                "end\nnext\n",
            {std::string(255, '\x84'), "next"}},
        {"1,020-byte line ending inside a sequence stays bytes", a_umlauts + "\xE2\x82\nnext\n",
            {a_umlauts.substr(0, 255), "next"}},
        {"only the first 1,020 bytes are judged", a_umlauts + "xx\xFF\xC2\x85\nnext\n",
            {std::string(255, '\x84'), "next"}},
        {"C1 control beyond 255 characters stays bytes", Repeated("\xC3\xA4", 300) + "\xC2\x85\nnext\n",
            {a_umlauts.substr(0, 255), "next"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.content, static_cast<int>(c.expected.size())), c.expected) << c.name;
}

// Without this rule the first line of a marked text would begin with a '?', as the row with two
// marks shows for the second one.
TEST_F(TextFileTest, ReadLinePassesOverAByteOrderMarkAtTheStartOnly)
{
    const SourceLinesCase cases[] = {
        {"before a UTF-8 text",
            "\xEF\xBB\xBF"
            "f\xC3\xBCr\nzwei\n",
            {"f\x81r", "zwei"}},
        {"before an ASCII header", "\xEF\xBB\xBFQQ1ABC @QQ0XYZ\r\n", {"QQ1ABC @QQ0XYZ", ""}},
        {"alone", "\xEF\xBB\xBF", {"", ""}},
        {"elsewhere it is a character", "one\n\xEF\xBB\xBFtwo\n", {"one", "?two"}},
        {"two marks: the second is a character", "\xEF\xBB\xBF\xEF\xBB\xBFx\n", {"?x", ""}},
        {"half a mark stays bytes", "\xEF\xBB\n", {"\xEF\xBB", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.content, static_cast<int>(c.expected.size())), c.expected) << c.name;
}

// With a capacity of 3, "abcdefgh" loses its last five characters for good and the next read
// starts at "ij". The capacity applies after conversion, so three umlauts fit although they take
// six bytes in the file.
TEST_F(TextFileTest, ReadLineKeepsCapacityCharacters)
{
    std::string path = directory / "source";
    WriteBytes(path, "abcdefgh\r\nij\r\n\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\n");
    TextFile file;
    AssignFile(file, PathText(path));
    OpenForReading(file);
    EXPECT_EQ(ReadLine(file, 3), "abc");
    EXPECT_EQ(ReadLine(file, 3), "ij");
    EXPECT_EQ(ReadLine(file, 3), "\x84\x94\x81");
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
}

// Lets a table row choose the opening call that the switch below makes.
enum class Opening { ForReading, Create, ForAppend };

// Code 2 stands for a missing file, 3 for a missing directory or drive, 5 for a refused access.
// Creating never gives 2 in these rows, since a missing file is what it expects.
TEST_F(TextFileTest, FailedOpeningsGiveTheDosCodes)
{
    // A value from the environment of the test run would make drive Q exist and spoil its two
    // rows.
    unsetenv("MIRVEL_DRIVE_Q");
    const struct {
        const char* name;
        std::string path;
        Opening opening;
        std::uint16_t code;
    } cases[] = {
        {"missing file, read", directory / "missing.txt", Opening::ForReading, 2},
        {"missing directory, read", directory / "no-such-directory/missing.txt", Opening::ForReading, 3},
        {"missing directory, create", directory / "no-such-directory/catalogue", Opening::Create, 3},
        {"missing file, append", directory / "missing.txt", Opening::ForAppend, 2},
        // A drive nobody has set up does not exist.
        {"drive without its variable, append", "q:\\afu", Opening::ForAppend, 3},
        {"drive without its variable, create", "q:\\afu", Opening::Create, 3},
        // A directory cannot be read as a text file.
        {"a directory, append", directory.path.string(), Opening::ForAppend, 5},
    };
    for (const auto& c : cases) {
        TextFile file;
        AssignFile(file, PathText(c.path));
        switch (c.opening) {
        case Opening::ForReading: OpenForReading(file); break;
        case Opening::Create: CreateEmpty(file); break;
        case Opening::ForAppend: OpenForAppend(file); break;
        }
        // Taking the code also clears it, so the next row starts without one.
        EXPECT_EQ(TakeErrorCode(), c.code) << c.name;
        // A failed opening leaves the file closed, so no CloseFile is needed here.
        EXPECT_EQ(file.mode, FileMode::Closed) << c.name;
    }
}

// Upper and lower case letters, with and without a backslash after the colon, lead to the same
// file in the directory that the variable names.
TEST_F(TextFileTest, DriveLettersNameTheDirectoryOfTheirVariable)
{
    WriteBytes(directory / "afu", "line\r\n");
    setenv("MIRVEL_DRIVE_D", directory.path.c_str(), 1);
    for (const char* path : {"d:\\afu", "D:afu"}) {
        TextFile file;
        AssignFile(file, path);
        OpenForReading(file);
        EXPECT_EQ(ReadLine(file), "line") << path;
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0) << path;
    }
    // The environment belongs to the whole process; without this line drive D would still exist
    // for the tests that follow.
    unsetenv("MIRVEL_DRIVE_D");
}

// Creating gives code 80 when the name is taken, and the bytes already there stay as they are.
TEST_F(TextFileTest, CreateEmptyNeverEmptiesAnExistingFile)
{
    std::string path = directory / "catalogue";
    WriteBytes(path, "years of entries\r\n");
    TextFile file;
    AssignFile(file, PathText(path));
    CreateEmpty(file);
    EXPECT_EQ(TakeErrorCode(), 80);
    EXPECT_EQ(ReadBytes(path), "years of entries\r\n");
}

// 50 lines, 5,360 bytes in all, so the buffer fills and empties many times, at varying places
// within a line.
TEST_F(TextFileTest, WritesGoThroughTheBufferAndEndInCarriageReturnLineFeed)
{
    std::string path = directory / "catalogue";
    TextFile file;
    AssignFile(file, PathText(path));
    CreateEmpty(file);
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        // The lengths run from 0 to 252 in steps of 7 and start again at 4 for i = 37. The first
        // piece is empty, which makes a line of CR LF alone.
        std::string piece(static_cast<std::size_t>(i * 7 % 255), static_cast<char>('a' + i % 26));
        WriteText(file, piece);
        WriteLine(file);
        expected += piece + "\r\n";
    }
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
    EXPECT_EQ(ReadBytes(path), expected);
}

// before is the file as found, after the file once it has been opened for appending, given the
// line "new" and closed.
struct CtrlZCase {
    const char* name;
    std::string before;
    std::string after;
};

// The first Ctrl-Z within the last 128 bytes is cut off together with all that follows it; one
// further forward is ordinary content.
TEST_F(TextFileTest, AppendingCutsAtACtrlZInTheLast128Bytes)
{
    const std::string lines(300, 'x');
    // The limit is tested from both sides: a Ctrl-Z and 127 bytes make 128, so it is found, while
    // a Ctrl-Z, 126 bytes and CR LF make 129, so it is kept.
    const CtrlZCase cases[] = {
        {"Ctrl-Z as the last byte", "old\r\n\x1A", "old\r\nnew\r\n"},
        {"no Ctrl-Z", "old\r\n", "old\r\nnew\r\n"},
        {"empty file", "", "new\r\n"},
        {"only a Ctrl-Z", "\x1A", "new\r\n"},
        {"the first of two counts", "old\r\n\x1A\r\n\x1Ajunk", "old\r\nnew\r\n"},
        {"Ctrl-Z exactly 128 bytes from the end", "old\r\n" + std::string("\x1A") + std::string(127, 'y'),
            "old\r\nnew\r\n"},
        {"Ctrl-Z 129 bytes from the end is kept", "old" + std::string("\x1A") + std::string(126, 'y') + "\r\n",
            "old" + std::string("\x1A") + std::string(126, 'y') + "\r\nnew\r\n"},
        {"Ctrl-Z early in a long file is kept", "\x1A" + lines + "\r\n", "\x1A" + lines + "\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        std::string path = directory / "catalogue";
        WriteBytes(path, c.before);
        TextFile file;
        AssignFile(file, PathText(path));
        OpenForAppend(file);
        WriteText(file, "new");
        WriteLine(file);
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0) << c.name;
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    }
}

// A run killed half way, a power cut or a hand edit leaves a text without
// its last line end; the first new line must not run on from it.
TEST_F(TextFileTest, AppendingStartsOnALineOfItsOwn)
{
    // Has no line end, like a catalogue line whose writing was broken off.
    const std::string fragment = "0102 S3.TXT       QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AM";
    // The end is mended by what is missing: a fragment gets CR LF, a lone CR just its LF, a
    // complete line end or an empty file nothing. The cut at a Ctrl-Z comes first, so
    // "old\r\x1A\r\n" shrinks to "old\r" and then gets an LF.
    const CtrlZCase cases[] = {
        {"a fragment", "old\r\n" + fragment, "old\r\n" + fragment + "\r\nnew\r\n"},
        {"a lone CR", "old\r", "old\r\nnew\r\n"},
        {"an LF alone ends the line", "old\n", "old\nnew\r\n"},
        {"CR LF", "old\r\n", "old\r\nnew\r\n"},
        {"a fragment before a Ctrl-Z", "old\x1A", "old\r\nnew\r\n"},
        {"a lone CR before a Ctrl-Z", "old\r\x1A\r\n", "old\r\nnew\r\n"},
        // The byte before the cut lies outside the 128 bytes read for it.
        {"a Ctrl-Z that starts the tail, after a fragment", std::string(200, 'y') + "\x1A" + std::string(127, 'z'),
            std::string(200, 'y') + "\r\nnew\r\n"},
        {"a Ctrl-Z that starts the tail, after an LF", std::string(199, 'y') + "\n\x1A" + std::string(127, 'z'),
            std::string(199, 'y') + "\nnew\r\n"},
        {"a Ctrl-Z alone", "\x1A", "new\r\n"},
    };
    for (const auto& c : cases) {
        std::string path = directory / "catalogue";
        WriteBytes(path, c.before);
        TextFile file;
        AssignFile(file, PathText(path));
        OpenForAppend(file);
        WriteText(file, "new");
        WriteLine(file);
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0) << c.name;
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    }
}

// CreateEmpty has a gap between making the file and finding the place to write. Here the two steps
// are called one by one, so that other bytes can arrive in between.
TEST_F(TextFileTest, ACreatedFileStartsAfterWhatAnotherProgramWroteMeanwhile)
{
    // Another run found the new file first and was killed half way.
    const struct {
        const char* name;
        std::string meanwhile;
        std::string after;
    } cases[] = {
        {"nothing", "", "new\r\n"},
        {"whole lines", "other\r\n", "other\r\nnew\r\n"},
        {"a fragment", "other\r\noth", "other\r\noth\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        std::string path = directory / "catalogue";
        // The row before left this file behind, and creating over it would give code 80. On the
        // first pass there is nothing to remove and the failure does not matter.
        unlink(path.c_str());
        TextFile file;
        AssignFile(file, PathText(path));
        CreateEmptyUnstarted(file);
        ASSERT_EQ(TakeErrorCode(), 0) << c.name;
        WriteBytes(path, c.meanwhile);
        // Looks at the file as it is now, not as it was created: after "other\r\noth" the fragment
        // gets its CR LF before "new" is written.
        StartAtEnd(file);
        WriteText(file, "new");
        WriteLine(file);
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0) << c.name;
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    }
}

// Opening mends the end of both texts, but that is justified only by a whole new line after it. If
// the run stops earlier, the file must return to its old bytes, down to the lone CR of "old\r".
TEST_F(TextFileTest, AStopBeforeTheFirstWholeLineCutsTheMendedLineEndAway)
{
    for (const std::string old : {"old", "old\r"}) {
        std::string path = directory / "catalogue";
        WriteBytes(path, old);
        TextFile file;
        AssignFile(file, PathText(path));
        OpenForAppend(file);
        // More than a buffer, so part of the torn line has reached the file.
        WriteText(file, std::string(300, 'n'));
        ASSERT_EQ(TakeErrorCode(), 0);
        // Called directly, without a signal. No WriteLine came before it, so the line of 300
        // characters counts as torn.
        SettleFilesOnStop();
        EXPECT_EQ(ReadBytes(path), old);
    }
}

TEST_F(TextFileTest, ADeviceIsWrittenWithoutTheCtrlZRule)
{
    // A FIFO that already holds a Ctrl-Z: a device has no tail to look at
    // or cut, so the byte stays and the text follows it.
    std::string fifo = directory / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and writing, the FIFO does not wait for a partner and has a reader when
    // the file is opened for appending. O_NONBLOCK keeps the read below from hanging if nothing
    // arrived.
    int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(write(reader, "\x1A", 1), 1);
    TextFile file;
    AssignFile(file, PathText(fifo));
    OpenForAppend(file);
    EXPECT_EQ(TakeErrorCode(), 0);
    EXPECT_TRUE(file.is_device);
    WriteText(file, "anything");
    WriteLine(file);
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
    char held[64];
    ssize_t count = read(reader, held, sizeof held);
    close(reader);
    // A failed read returns -1, which must not become a length; it counts as an empty string and
    // fails the comparison. The expected text is split because the "a" of "anything" would
    // otherwise belong to the hex escape.
    EXPECT_EQ(std::string(held, count > 0 ? static_cast<std::size_t>(count) : 0),
        "\x1A"
        "anything\r\n");
}

// On Linux /dev/full can be opened, but writing to it fails for lack of space. The code is there
// right after WriteText, although 8 bytes would not fill a buffer, so text for a device does not
// wait for CloseFile.
TEST_F(TextFileTest, AFullDeviceIsDiskFull)
{
    TextFile file;
    AssignFile(file, "/dev/full");
    OpenForAppend(file);
    ASSERT_EQ(TakeErrorCode(), 0);
    WriteText(file, "anything");
    EXPECT_EQ(TakeErrorCode(), 101);
    CloseFile(file);
    // Whatever code the closing leaves is dropped, not judged.
    TakeErrorCode();
}

// "first" is still in the buffer when the code is set. The two writes after it add nothing, not
// even a line end, and once the code is taken CloseFile writes out "first" alone.
TEST_F(TextFileTest, NothingHappensWhileACodeIsPending)
{
    std::string path = directory / "catalogue";
    TextFile file;
    AssignFile(file, PathText(path));
    CreateEmpty(file);
    WriteText(file, "first");
    SetErrorCode(162, OperationWrite);
    WriteText(file, "second");
    WriteLine(file);
    SetErrorCode(5, OperationOpen); // the first code stays
    EXPECT_EQ(TakeErrorCode(), 162);
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
    EXPECT_EQ(ReadBytes(path), "first");
}

// Mode 0 stops an ordinary user but not root, for whom the opening would succeed, hence the skip.
// The code is the same 5 that a directory gives.
TEST_F(TextFileTest, PermissionDeniedIsAccessDenied)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may read anything";
    std::string path = directory / "locked";
    WriteBytes(path, "x");
    chmod(path.c_str(), 0);
    TextFile file;
    AssignFile(file, PathText(path));
    OpenForReading(file);
    EXPECT_EQ(TakeErrorCode(), 5);
}

} // namespace
