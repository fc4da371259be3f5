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

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { TakeErrorCode(); }
    void TearDown() override { TakeErrorCode(); }

    std::vector<std::string> ReadLines(const std::string& content, int count)
    {
        std::string path = directory / "source";
        WriteBytes(path, content);
        TextFile file;
        AssignFile(file, PathText(path));
        OpenForReading(file);
        EXPECT_EQ(TakeErrorCode(), 0);
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i)
            lines.emplace_back(ReadLine(file).view());
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0);
        return lines;
    }

    TemporaryDirectory directory;
};

TEST_F(TextFileTest, ReadLineSplitsAtCarriageReturns)
{
    const std::string long_line(300, 'L');
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> expected;
    } cases[] = {
        {"CR LF lines", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three", ""}},
        {"CR alone ends a line", "one\rtwo\r", {"one", "two", "", ""}},
        {"LF-only lines are one line", "one\ntwo\nthree\n", {"one\ntwo\nthree\n", "", "", ""}},
        {"LF then CR", "one\ntwo\r\nthree", {"one\ntwo", "three", "", ""}},
        {"Ctrl-Z after the first line", "one\r\n\x1Atwo\r\n", {"one", "", "", ""}},
        {"Ctrl-Z ends a line", "one\x1Atwo\r\n", {"one", "", "", ""}},
        {"no line end at all", "last", {"last", "", "", ""}},
        {"empty file", "", {"", "", "", ""}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x", ""}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b", ""}},
        {"300-character line", long_line + "\r\nsecond\r\n", {long_line.substr(0, 255), "second", "", ""}},
        {"255-character line", long_line.substr(0, 255) + "\r\nnext", {long_line.substr(0, 255), "next", "", ""}},
        {"line end across the 128-byte buffer", std::string(127, 'a') + "\r\nb", {std::string(127, 'a'), "b", "", ""}},
        {"CR at byte 128, LF at 129", std::string(128, 'a') + "\r\nb", {std::string(128, 'a'), "b", "", ""}},
        {"NUL and high bytes kept", std::string("a\0\xFF\x84", 4) + "\r\n",
            {std::string("a\0\xFF\x84", 4), "", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.content, 4), c.expected) << c.name;
}

TEST_F(TextFileTest, ReadLineKeepsCapacityBytes)
{
    std::string path = directory / "source";
    WriteBytes(path, "abcdefgh\r\nij\r\n");
    TextFile file;
    AssignFile(file, PathText(path));
    OpenForReading(file);
    EXPECT_EQ(ReadLine(file, 3), "abc");
    EXPECT_EQ(ReadLine(file, 3), "ij");
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
}

TEST_F(TextFileTest, OpeningAMissingFileGivesTheDosCodes)
{
    TextFile file;
    AssignFile(file, PathText(directory / "missing.txt"));
    OpenForReading(file);
    EXPECT_EQ(TakeErrorCode(), 2);

    AssignFile(file, PathText(directory / "no-such-directory/missing.txt"));
    OpenForReading(file);
    EXPECT_EQ(TakeErrorCode(), 3);

    AssignFile(file, PathText(directory / "no-such-directory/catalogue"));
    CreateEmpty(file);
    EXPECT_EQ(TakeErrorCode(), 3);

    AssignFile(file, PathText(directory / "missing.txt"));
    OpenForAppend(file);
    EXPECT_EQ(TakeErrorCode(), 2);

    // A drive nobody has set up does not exist.
    unsetenv("MIRVEL_DRIVE_Q");
    AssignFile(file, "q:\\afu");
    OpenForAppend(file);
    EXPECT_EQ(TakeErrorCode(), 3);
    CreateEmpty(file);
    EXPECT_EQ(TakeErrorCode(), 3);

    // A directory cannot be read as a text file.
    AssignFile(file, PathText(directory.path.string()));
    OpenForAppend(file);
    EXPECT_EQ(TakeErrorCode(), 5);
}

TEST_F(TextFileTest, DriveLettersNameTheDirectoryOfTheirVariable)
{
    WriteBytes(directory / "afu", "line\r\n");
    setenv("MIRVEL_DRIVE_D", directory.path.c_str(), 1);
    TextFile file;
    AssignFile(file, "d:\\afu");
    OpenForReading(file);
    EXPECT_EQ(ReadLine(file), "line");
    CloseFile(file);
    AssignFile(file, "D:afu");
    OpenForReading(file);
    EXPECT_EQ(ReadLine(file), "line");
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
    unsetenv("MIRVEL_DRIVE_D");
}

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

TEST_F(TextFileTest, WritesGoThroughTheBufferAndEndInCarriageReturnLineFeed)
{
    std::string path = directory / "catalogue";
    TextFile file;
    AssignFile(file, PathText(path));
    CreateEmpty(file);
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        std::string piece(static_cast<std::size_t>(i * 7 % 255), static_cast<char>('a' + i % 26));
        WriteText(file, piece);
        WriteLine(file);
        expected += piece + "\r\n";
    }
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
    EXPECT_EQ(ReadBytes(path), expected);
}

struct CtrlZCase {
    const char* name;
    std::string before;
    std::string after;
};

TEST_F(TextFileTest, AppendingCutsAtACtrlZInTheLast128Bytes)
{
    const std::string lines(300, 'x');
    const CtrlZCase cases[] = {
        {"Ctrl-Z as the last byte", "old\r\n\x1A", "old\r\nnew\r\n"},
        {"no Ctrl-Z", "old\r\n", "old\r\nnew\r\n"},
        {"empty file", "", "new\r\n"},
        {"only a Ctrl-Z", "\x1A", "new\r\n"},
        {"the first of two counts", "old\x1A\r\n\x1Ajunk", "oldnew\r\n"},
        {"Ctrl-Z exactly 128 bytes from the end", "old" + std::string("\x1A") + std::string(127, 'y'), "oldnew\r\n"},
        {"Ctrl-Z 129 bytes from the end is kept", "old" + std::string("\x1A") + std::string(128, 'y'),
            "old" + std::string("\x1A") + std::string(128, 'y') + "new\r\n"},
        {"Ctrl-Z early in a long file is kept", "\x1A" + lines, "\x1A" + lines + "new\r\n"},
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

TEST_F(TextFileTest, ADeviceIsWrittenWithoutTheCtrlZRule)
{
    // A FIFO that already holds a Ctrl-Z: a device has no tail to look at
    // or cut, so the byte stays and the text follows it.
    std::string fifo = directory / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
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
    EXPECT_EQ(std::string(held, count > 0 ? static_cast<std::size_t>(count) : 0),
        "\x1A"
        "anything\r\n");
}

TEST_F(TextFileTest, AFullDeviceIsDiskFull)
{
    TextFile file;
    AssignFile(file, "/dev/full");
    OpenForAppend(file);
    ASSERT_EQ(TakeErrorCode(), 0);
    WriteText(file, "anything");
    EXPECT_EQ(TakeErrorCode(), 101);
    CloseFile(file);
    TakeErrorCode();
}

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
