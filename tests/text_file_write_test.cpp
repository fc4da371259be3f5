// Opening, creating and appending to texts: the DOS codes of failed
// openings, drive letters, the Ctrl-Z rule, mended line ends, devices and a
// pending code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "io/fatal_stop.h"
#include "io/pending_error.h"
#include "io/text_file.h"
#include "test_support.h"
#include "text_file_fixture.h"

namespace mirvel {

namespace {

using test_support::ReadBytes;
using test_support::TextFileTest;
using test_support::WriteBytes;

// Drives TextFile through opening, creating and appending on real files, a FIFO and a device, then
// compares the raw bytes left behind. A typical test assigns a path, opens it, writes with
// WriteText and WriteLine, closes, and only then reads the file back by its path. The calls report
// failure through one shared pending code, which TakeErrorCode both returns and clears. An untaken
// code would silence the writes that follow, so tests take it before moving on to the next case.
enum class Opening { ForReading, Create, ForAppend };

TEST_F(TextFileTest, FailedOpeningsGiveTheDosCodes)
{
    // A value inherited from the environment would make drive Q exist: with an existing directory
    // behind it, the append would give 2 and the create would succeed.
    unsetenv("MIRVEL_DRIVE_Q");
    const struct {
        const char* name;
        std::string path;
        Opening opening;
        // 2 means the directory is there but the file is not, 3 that the directory or drive itself
        // is missing, and 5 that the path exists but may not be opened this way.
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
        EXPECT_EQ(TakeErrorCode(), c.code) << c.name;
        // A failed opening must leave the file closed, so the caller has nothing to close.
        EXPECT_EQ(file.mode, FileMode::Closed) << c.name;
    }
}

TEST_F(TextFileTest, DriveLettersNameTheDirectoryOfTheirVariable)
{
    WriteBytes(directory / "afu", "line\r\n");
    setenv("MIRVEL_DRIVE_D", directory.path.c_str(), 1);
    // The letter counts in either case, and the backslash after the colon may be left out: both
    // spellings lead to the same file.
    for (const char* path : {"d:\\afu", "D:afu"}) {
        TextFile file;
        AssignFile(file, path);
        OpenForReading(file);
        EXPECT_EQ(ReadLine(file), "line") << path;
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0) << path;
    }
    // The environment belongs to the whole process, so the variable would otherwise still be set
    // for later tests.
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
    // Lengths run from 0 (a bare line end) up to 252 at i = 36, then wrap to 4 at i = 37. With
    // line ends that makes 5360 bytes, so pieces and line ends fall across the buffer's edges at
    // varying places.
    for (int i = 0; i < 50; ++i) {
        // The letter changes from line to line, so a buffer written twice or out of order shows up
        // in the comparison.
        std::string piece(static_cast<std::size_t>(i * 7 % 255), static_cast<char>('a' + i % 26));
        WriteText(file, piece);
        WriteLine(file);
        expected += piece + "\r\n";
    }
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
    EXPECT_EQ(ReadBytes(path), expected);
}

// The file holds the bytes of before when it is opened for appending, and must hold those of after
// once the line "new" is written and the file closed.
struct CtrlZCase {
    const char* name;
    std::string before;
    std::string after;
};

TEST_F(TextFileTest, AppendingCutsAtACtrlZInTheLast128Bytes)
{
    const std::string lines(300, 'x');
    // The two long cases pin the edge. A Ctrl-Z followed by 127 bytes is the first of the last 128
    // and cuts the file there; followed by 126 bytes and CR LF it is the 129th from the end and
    // stays as data.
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
    const std::string fragment = "0102 S3.TXT       QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AM";
    // Only the missing part of a line end is added: CR LF after text, LF after a lone CR, nothing
    // after an LF or in an empty file. The cut comes first, so the byte before the Ctrl-Z decides.
    // With 200 bytes, a Ctrl-Z and 127 more, the tail starts at offset 200 and the deciding byte
    // is at 199.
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
        // The file of the case before would make the creation fail with 80. In the first case
        // there is nothing to remove, and the failed unlink does no harm.
        unlink(path.c_str());
        TextFile file;
        AssignFile(file, PathText(path));
        // Creation is split from StartAtEnd to leave a gap in which the test can play the other
        // program.
        CreateEmptyUnstarted(file);
        ASSERT_EQ(TakeErrorCode(), 0) << c.name;
        WriteBytes(path, c.meanwhile);
        // The end is looked up now, not at creation: "other\r\noth" has grown in between, and its
        // fragment still gets a line end before "new".
        StartAtEnd(file);
        WriteText(file, "new");
        WriteLine(file);
        CloseFile(file);
        EXPECT_EQ(TakeErrorCode(), 0) << c.name;
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    }
}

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
        // No WriteLine has completed the line, so both the torn text and the added line end must
        // go, back to the exact old bytes, a lone CR included.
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
    // Holding both ends keeps the later opening for writing from waiting for a reader, and
    // O_NONBLOCK lets the read below return at once if nothing arrived.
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
    // A failed read returns -1, which counts as no bytes here instead of turning into a huge
    // length.
    EXPECT_EQ(std::string(held, count > 0 ? static_cast<std::size_t>(count) : 0),
        "\x1A"
        "anything\r\n");
}

TEST_F(TextFileTest, AFullDeviceIsDiskFull)
{
    TextFile file;
    // On Linux, writes to this device fail for lack of space.
    AssignFile(file, "/dev/full");
    OpenForAppend(file);
    ASSERT_EQ(TakeErrorCode(), 0);
    WriteText(file, "anything");
    // The code is there before the close, although eight bytes would not fill a buffer: text for a
    // device may not wait until CloseFile.
    EXPECT_EQ(TakeErrorCode(), 101);
    CloseFile(file);
    // Drops whatever code the close may leave, so that it does not stay pending.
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
    // Taking the code lets the close work again, and the close must still bring the buffered
    // "first" to the file. Neither "second" nor a line end may follow, as both calls came while
    // 162 was pending.
    EXPECT_EQ(TakeErrorCode(), 162);
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
    EXPECT_EQ(ReadBytes(path), "first");
}

TEST_F(TextFileTest, PermissionDeniedIsAccessDenied)
{
    // Permission bits do not stop root, so the opening would succeed and leave no code.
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

} // namespace mirvel
