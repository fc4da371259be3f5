// End-to-end runs of the real executable: the prompt, opening the
// catalogue, the directory walk and the closing line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

// A mailbox header that gets an entry, so a test can see whether a file was read.
const std::string MessageFile = "QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 1234z #4711 123 Bytes\r\nTest message\r\n";

// With no file to visit, nothing is echoed after the prompt, and the walk still ends with its
// closing line. A finished run then takes away the write permission.
TEST_F(CatalogueRunTest, EmptyDirectoryCreatesACatalogueWithTheClosingLineOnly)
{
    ProcessResult result = Run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, Prompt);
    EXPECT_EQ(Catalogue(), PinnedClosingLine);
    // 0222 masks the write bits of owner, group and others together, so a single one left set
    // fails the check.
    EXPECT_EQ(PermissionBits(catalogue) & 0222u, 0u) << "the catalogue must end read-only";
}

// The only test here that lets the run read the real clock. The clock is read before and after the
// run, and either date is accepted, so a run that passes midnight does not fail.
TEST_F(CatalogueRunTest, TodaysDateWithoutAPinnedClock)
{
    ProcessOptions options;
    options.arguments = {"/S" + source, "/D" + catalogue};
    options.input = "1\n";
    // The zone must be UTC because the expected text is built with gmtime_r; another zone could
    // put the run on the neighbouring day.
    options.environment = {"TZ=UTC"};
    time_t before = time(nullptr);
    ProcessResult result = RunMirvel(options);
    time_t after = time(nullptr);
    ASSERT_EQ(result.exit_status, 0);
    // Rebuilds the closing line from a moment. tm_wday counts from Sunday as 0, hence "So" first;
    // tm_mon counts from 0 and tm_year from 1900, so March 2004 is stored as 2 and 104 and printed
    // as 03 and 04.
    auto stamp = [](time_t moment) {
        static const char* names[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
        struct tm local;
        gmtime_r(&moment, &local);
        char text[40];
        snprintf(text, sizeof text, "----- %s %02d.%02d.%02d -----\r\n", names[local.tm_wday], local.tm_mday,
            local.tm_mon + 1, local.tm_year % 100);
        return std::string(text);
    };
    std::string closing = Catalogue();
    EXPECT_TRUE(closing == stamp(before) || closing == stamp(after)) << closing;
}

// The pinned moment is local time in the run's zone, as the run reads its
// date back: a zone far from UTC near midnight would show the neighbouring
// day were it taken as UTC; past 2038 on a 32-bit target only the 64-bit
// clock has it.
TEST_F(CatalogueRunTest, ThePinnedDateIsTheRunsLocalDateInEveryZone)
{
    // Kiritimati is 14 hours ahead of UTC, so 00:30 on 8 March there is still 10:30 on 7 March in
    // UTC. New York errs the other way: 23:59 on 31 December is already 04:59 on 1 January in UTC.
    // The weekday has to follow the local date as well.
    const struct {
        const char* zone;
        const char* pinned;
        const char* closing;
    } cases[] = {
        {"UTC", "2004-03-07 00:00:30", "----- So 07.03.04 -----\r\n"},
        {"Pacific/Kiritimati", "2004-03-07 23:59:00", "----- So 07.03.04 -----\r\n"},
        {"Pacific/Kiritimati", "2004-03-08 00:30:00", "----- Mo 08.03.04 -----\r\n"},
        {"America/New_York", "2004-12-31 23:59:00", "----- Fr 31.12.04 -----\r\n"},
        {"Europe/Berlin", "2004-02-29 00:00:30", "----- So 29.02.04 -----\r\n"},
        {"UTC", "2040-01-01 12:00:00", "----- So 01.01.40 -----\r\n"},
    };
    for (const auto& c : cases) {
        if (!Exists(std::string("/usr/share/zoneinfo/") + c.zone))
            continue; // no zone data: the C library would take UTC, and prove nothing
        // A run appends to a catalogue that exists, so the one from the previous case has to go
        // before the whole text can be compared with a single closing line.
        std::filesystem::remove(catalogue);
        std::vector<std::string> environment = PinnedClock(c.pinned);
        environment.push_back(std::string("TZ=") + c.zone);
        ProcessResult result = RunWith("1\n", {"/S" + source, "/D" + catalogue}, environment);
        ASSERT_EQ(result.exit_status, 0) << c.zone << " " << c.pinned << ": " << result.errors;
        EXPECT_EQ(Catalogue(), c.closing) << c.zone << " " << c.pinned;
    }
}

// The first run leaves the catalogue read-only, so the second has to make it writable, add its
// lines at the end and lock it again. The earlier closing line stays where it was.
TEST_F(CatalogueRunTest, ASecondRunAppendsAfterTheFirstClosingLine)
{
    ASSERT_EQ(Run().exit_status, 0);
    AddSource("MSG1.TXT", MessageFile);
    ProcessResult second = Run("3\n");
    ASSERT_EQ(second.exit_status, 0);
    EXPECT_EQ(second.output, Prompt + "MSG1.TXT\n");
    // The typed 3 is padded to 0003 and the name to 12 characters. "1 123 B" is a seven-character
    // piece of "#4711 123 Bytes" in the header, and the subject follows it without a blank.
    std::string expected = PinnedClosingLine +
        "0003 MSG1.TXT     QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 1 123 BTest message\r\n" + PinnedClosingLine;
    EXPECT_EQ(Catalogue(), expected);
    EXPECT_EQ(PermissionBits(catalogue) & 0222u, 0u);
}

// Ctrl-Z (0x1A) is the old DOS end-of-text mark. Were it kept, the new lines would stand behind
// the mark, so the first new byte has to take its place while the CR LF before it stays.
TEST_F(CatalogueRunTest, ACtrlZAtTheEndOfTheCatalogueIsReplaced)
{
    WriteBytes(catalogue, "old entry\r\n\x1A");
    // Puts the file into the read-only state a finished run leaves behind, so the replacement is
    // tried on a catalogue that must first be unlocked.
    chmod(catalogue.c_str(), 0444);
    ASSERT_EQ(Run().exit_status, 0);
    EXPECT_EQ(Catalogue(), "old entry\r\n" + PinnedClosingLine);
}

// Upper-case ".EXE" counts anywhere in the name, which is why GAME.EXE.TXT is passed over as well.
// The comparison is case-sensitive, so setup.exe is read like any other file.
TEST_F(CatalogueRunTest, OnlyUpperCaseExeNamesArePassedOver)
{
    AddSource("SETUP.EXE", MessageFile);
    AddSource("GAME.EXE.TXT", MessageFile);
    AddSource("setup.exe", MessageFile);
    // The test is made on the whole name, not on the 12 characters shown.
    AddSource("ABCDEFGHIJ.EXE", MessageFile);
    // The first 12 characters are "LONG_NAME_12", with no trace of the extension. A test made on
    // the cut name would let this file through.
    AddSource("LONG_NAME_12.EXE", MessageFile);
    ProcessResult result = Run();
    ASSERT_EQ(result.exit_status, 0);
    // Files passed over are not echoed either, so both the output and the catalogue show setup.exe
    // alone. Run() without an argument types disk number 12, hence the 0012 below.
    EXPECT_EQ(result.output, Prompt + "setup.exe\n");
    EXPECT_EQ(
        Catalogue(), "0012 setup.exe    QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 1 123 BTest message\r\n" + PinnedClosingLine);
}

// The walk recognises its own catalogue by comparing the /D text with each file name, not by
// asking whether both are the same file. The two runs use one file and differ only in how its path
// is written.
TEST_F(CatalogueRunTest, ACatalogueNamedLikeASourceFileIsSkippedOnlyAsABareName)
{
    AddSource("AFU.TXT", MessageFile);
    // Both /S. and the bare /D name are relative, so the run has to start inside the source
    // directory for them to mean the same place.
    working_directory = source;
    ProcessResult bare = RunWith("1\n", {"/S.", "/DAFU.TXT"});
    ASSERT_EQ(bare.exit_status, 0);
    EXPECT_EQ(bare.output, Prompt);
    // The file existed before the run, so its message is kept and the closing line is added behind
    // it. The missing echo above shows that the walk did not read it.
    EXPECT_EQ(ReadBytes(source + "/AFU.TXT"), MessageFile + PinnedClosingLine);

    // With a directory in front the name never equals a file's name, so the
    // catalogue reads itself like any other file.
    chmod((source + "/AFU.TXT").c_str(), 0644);
    // The catalogue still begins with the message header, so reading itself yields an ordinary
    // entry. That entry lands behind the first run's closing line and is followed by a new one.
    ProcessResult prefixed = RunWith("2\n", {"/S.", "/D./AFU.TXT"});
    ASSERT_EQ(prefixed.exit_status, 0);
    EXPECT_EQ(prefixed.output, Prompt + "AFU.TXT\n");
    EXPECT_EQ(ReadBytes(source + "/AFU.TXT"),
        MessageFile + PinnedClosingLine +
            "0002 AFU.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 1 123 BTest message\r\n" + PinnedClosingLine);
}

// Every item that must be ignored sits beside one plain file and a link to it. Those two are
// echoed but hold no message header, so an entry in the catalogue could only come from something
// that should have been left alone.
TEST_F(CatalogueRunTest, HiddenFilesDirectoriesDevicesAndFifosAreNeverVisited)
{
    AddSource(".hidden", MessageFile);
    AddSource("REAL.TXT", "plain text\r\n");
    mkdir((source + "/SUBDIR").c_str(), 0755);
    // The message inside SUBDIR would produce an entry if the walk went down into directories.
    WriteBytes(source + "/SUBDIR/INNER.TXT", MessageFile);
    // Opening a FIFO for reading blocks until a writer appears, and none does here. A run that
    // opened it would hang, which is why the time limit is checked before the exit status.
    ASSERT_EQ(mkfifo((source + "/PIPE").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/null", (source + "/NULLDEV").c_str()), 0);
    // A link whose target is missing cannot be resolved to a regular file, so it has to be left
    // out without stopping the run.
    ASSERT_EQ(symlink("missing-target", (source + "/BROKEN").c_str()), 0);
    ASSERT_EQ(symlink("REAL.TXT", (source + "/LINK.TXT").c_str()), 0);
    ProcessResult result = Run();
    ASSERT_FALSE(result.timed_out) << "a FIFO was opened";
    ASSERT_EQ(result.exit_status, 0);
    // A link to a regular file is a regular file; the order is the directory's.
    std::string echoed = result.output.substr(Prompt.size());
    EXPECT_TRUE(echoed == "REAL.TXT\nLINK.TXT\n" || echoed == "LINK.TXT\nREAL.TXT\n") << echoed;
    EXPECT_EQ(Catalogue(), PinnedClosingLine);
}

// The disk number is read before the catalogue is opened, so a bad one leaves no file behind. In
// the second input the empty and blank lines are skipped until "$" turns up, which has no digits
// after it.
TEST_F(CatalogueRunTest, AnInvalidNumberStopsBeforeTheCatalogueIsTouched)
{
    const struct {
        std::string input;
        std::string message;
    } cases[] = {
        {"12abc\n", "Runtime error 106 at 000A:0011.\r\n"},
        {"\n  \n$\n", "Runtime error 106 at 000A:0011.\r\n"},
    };
    for (const auto& c : cases) {
        ProcessResult result = Run(c.input);
        // The exit status repeats the number in the runtime error message, here 106; the tests for
        // codes 3 and 5 rely on the same rule.
        EXPECT_EQ(result.exit_status, 106);
        EXPECT_EQ(result.output, Prompt + c.message);
        EXPECT_FALSE(Exists(catalogue));
    }
}

// The number is kept modulo 65536: -1 becomes 65535, and 65541 - 65536 leaves 5. "$" introduces
// hexadecimal, so $1F is 31. Input that ends at once counts as 0. Blank lines before the number
// are skipped, and a blank ends it, so "7 trailing" is 7 although "12abc" is refused.
TEST_F(CatalogueRunTest, TheNumberKeepsItsLow16Bits)
{
    AddSource("M.TXT", MessageFile);
    const struct {
        std::string input;
        std::string prefix;
    } cases[] = {
        {"-1\n", "65535 "},
        {"65541\n", "0005 "},
        {"$1F\n", "0031 "},
        {"", "0000 "},
        {"  \n\n 7 trailing\n", "0007 "},
    };
    for (const auto& c : cases) {
        unlink(catalogue.c_str());
        ProcessResult result = Run(c.input);
        ASSERT_EQ(result.exit_status, 0) << c.input;
        // Only the start of the entry is compared. The number is padded to at least four digits,
        // so 65535 takes five and moves the rest of the line one place to the right.
        EXPECT_EQ(Catalogue().substr(0, c.prefix.size()), c.prefix) << c.input;
    }
}

// Only the file itself is created when it is missing, not the directories above it. The prompt has
// already been printed by then, because the number is asked for first.
TEST_F(CatalogueRunTest, ACatalogueInAMissingDirectoryStopsWithCode3)
{
    ProcessResult result = RunWith("1\n", {"/S" + source, "/D" + directory / "missing/afu.txt"});
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_EQ(result.output, Prompt + "Runtime error 003 at 003C:0013.\r\n");
}

TEST_F(CatalogueRunTest, ADeviceAsTheCatalogueIsWrittenAndLeftAsItWas)
{
    AddSource("M.TXT", MessageFile);
    // The mode is noted beforehand because a finished run locks its catalogue. Done to a device by
    // a run with root's rights, that would take /dev/null away from the whole system.
    unsigned before = PermissionBits("/dev/null");
    ProcessResult result = RunWith("1\n", {"/S" + source, "/D/dev/null"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, Prompt + "M.TXT\n");
    EXPECT_EQ(PermissionBits("/dev/null"), before);
}

TEST_F(CatalogueRunTest, AFifoAsTheCatalogueGetsTheLines)
{
    std::string fifo = directory / "catalogue.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The reading end must be open before the run starts, or the run's open for writing would
    // block. O_NONBLOCK lets this open return at once although there is no writer yet.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ProcessResult result = RunWith("1\n", {"/S" + source, "/D" + fifo});
    EXPECT_EQ(result.exit_status, 0);
    char bytes[128] = {};
    // The run has exited, but its bytes wait in the FIFO because the reader is still open. Closing
    // the reader earlier would discard them.
    ssize_t count = read(reader, bytes, sizeof bytes);
    close(reader);
    // read returns -1 on failure; without the test for a positive count, the cast would turn that
    // into an enormous length.
    EXPECT_EQ(std::string(bytes, count > 0 ? static_cast<std::size_t>(count) : 0), PinnedClosingLine);
    EXPECT_EQ(PermissionBits(fifo), 0644u);
}

// An absent source counts as a disk with no files, not as an error: exit status 0, nothing echoed,
// and the closing line written as usual.
TEST_F(CatalogueRunTest, AMissingSourceDirectoryStillGetsTheClosingLine)
{
    ProcessResult result = RunWith("1\n", {"/S" + directory / "no-such-disk", "/D" + catalogue});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, Prompt);
    EXPECT_EQ(Catalogue(), PinnedClosingLine);
}

// The name is echoed before the file is opened, so the output shows which file stopped the run.
// The stop comes before the closing line and before the catalogue is locked.
TEST_F(CatalogueRunTest, ASourceFileThatCannotBeOpenedStopsTheRunAfterItsEcho)
{
    AddSource("LOCKED.TXT", MessageFile);
    chmod((source + "/LOCKED.TXT").c_str(), 0);
    // Root ignores permission bits and would open a file of mode 0 without trouble. The run
    // therefore needs an ordinary user, and the test is skipped where none can be had.
    if (std::string missing = UnprivilegedUserMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    // The other user must be able to enter both directories and create the catalogue, or the run
    // would stop for a different reason than the locked file.
    chmod(directory.path.c_str(), 0777);
    chmod(source.c_str(), 0777);
    ProcessOptions options;
    // The whole command is wrapped to run as another user, so the executable's path is part of the
    // arguments and RunProgram takes the place of RunMirvel.
    options.arguments = AsUnprivilegedUser({MIRVEL_EXECUTABLE, "/S" + source, "/D" + catalogue});
    options.input = "1\n";
    ProcessResult result = RunProgram(options);
    EXPECT_EQ(result.exit_status, 5) << result.errors;
    EXPECT_EQ(result.output, Prompt + "LOCKED.TXT\nRuntime error 005 at 003D:0020.\r\n");
    EXPECT_EQ(Catalogue(), "");
    EXPECT_NE(PermissionBits(catalogue) & 0200u, 0u) << "a stopped run leaves the catalogue writable";
}

// The cut to 12 characters is for display only: both files yield an entry, so they were opened
// under their full names. A backslash is an ordinary character in a Linux name and must not be
// taken for a directory separator.
TEST_F(CatalogueRunTest, LongNamesAreReadAndShownCutTo12)
{
    AddSource("a-very-long-message-name.txt", MessageFile);
    AddSource("back\\slash", MessageFile);
    ProcessResult result = Run();
    ASSERT_EQ(result.exit_status, 0);
    std::string echoed = result.output.substr(Prompt.size());
    // Either order is accepted because a directory lists its files in no fixed order.
    // "a-very-long-" is exactly 12 characters.
    EXPECT_TRUE(echoed == "a-very-long-\nback\\slash\n" || echoed == "back\\slash\na-very-long-\n") << echoed;
    std::string catalogue_text = Catalogue();
    EXPECT_NE(catalogue_text.find("0012 a-very-long- QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 1 123 BTest message\r\n"),
        std::string::npos);
    EXPECT_NE(catalogue_text.find("0012 back\\slash   QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 1 123 BTest message\r\n"),
        std::string::npos);
}

// Without arguments the source is drive A and the catalogue is d:\afu. MIRVEL_DRIVE_D stands in
// for "d:", so the lines end up in drive-d/afu.
TEST_F(CatalogueRunTest, DriveLettersComeFromTheDriveVariables)
{
    AddSource("M.TXT", MessageFile);
    std::string drive_d = directory / "drive-d";
    mkdir(drive_d.c_str(), 0755);
    ProcessResult result = RunWith("4\n", {}, {"MIRVEL_DRIVE_A=" + source, "MIRVEL_DRIVE_D=" + drive_d});
    ASSERT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, Prompt + "M.TXT\n");
    EXPECT_EQ(ReadBytes(drive_d + "/afu"),
        "0004 M.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 1 123 BTest message\r\n" + PinnedClosingLine);
}

TEST_F(CatalogueRunTest, DefaultsWithoutDriveVariables)
{
    // No d: drive: the catalogue's path is not found.
    ProcessResult no_catalogue_drive = RunWith("4\n", {"/S" + source});
    EXPECT_EQ(no_catalogue_drive.exit_status, 3);
    EXPECT_EQ(no_catalogue_drive.output, Prompt + "Runtime error 003 at 003C:0013.\r\n");

    // No a: drive: nothing is found, the closing line is still written.
    AddSource("M.TXT", MessageFile);
    ProcessResult no_source_drive = RunWith("4\n", {"/D" + catalogue});
    EXPECT_EQ(no_source_drive.exit_status, 0);
    EXPECT_EQ(no_source_drive.output, Prompt);
    EXPECT_EQ(Catalogue(), PinnedClosingLine);
}

// A question mark anywhere in any argument asks for the usage text, even inside a catalogue name
// or behind a valid /S. It wins over everything else: the 12 waiting on the input is not asked for
// and no file is made.
TEST_F(CatalogueRunTest, UsageTextWithoutAPromptOrACatalogue)
{
    for (std::vector<std::string> arguments : {std::vector<std::string> {"?"}, {"/Dcat?.txt"}, {"/S" + source, "/?"}}) {
        ProcessResult result = RunWith("12\n", arguments);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.output, "\nusage: MIRVEL /Ssource_path /Ddest_file\n\n");
    }
    EXPECT_FALSE(Exists(directory / "cat?.txt"));
    EXPECT_FALSE(Exists(catalogue));
}

TEST_F(CatalogueRunTest, AnExistingCatalogueThatCannotBeOpenedIsNeverReplaced)
{
    // A directory where the catalogue should be: it exists, so it is not created.
    mkdir(catalogue.c_str(), 0755);
    ProcessResult result = Run();
    // Code 5 tells a catalogue that exists but cannot be opened from code 3, where the path to it
    // is not found.
    EXPECT_EQ(result.exit_status, 5);
    EXPECT_EQ(result.output, Prompt + "Runtime error 005 at 003D:0012.\r\n");
}

TEST_F(CatalogueRunTest, APathTooLongForItsTextIsNeverCut)
{
    AddSource("M.TXT", MessageFile);
    // A deep source directory whose pattern ("\\*.*" added) just fits, and
    // one character more.
    std::string base = directory.path.string() + "/";
    // The padding makes the path 251 characters long whatever the length of the temporary
    // directory. With the four characters of "\*.*" that is 255, the longest that fits; the deeper
    // directory reaches 256.
    std::string deep = base + std::string(251 - base.size(), 'd');
    ASSERT_EQ(deep.size(), 251u);
    mkdir(deep.c_str(), 0755);
    WriteBytes(deep + "/M.TXT", MessageFile);
    std::string deeper = deep + "e";
    mkdir(deeper.c_str(), 0755);
    WriteBytes(deeper + "/M.TXT", MessageFile);
    // "/catalogue.txt" is 14 characters, so the run of c's fills the path up to exactly 259.
    std::string long_catalogue = base + std::string(259 - base.size() - 14, 'c') + "/catalogue.txt";
    // The directory has to exist; otherwise code 3 would come from a missing directory and say
    // nothing about the length.
    mkdir(long_catalogue.substr(0, long_catalogue.rfind('/')).c_str(), 0755);
    ASSERT_EQ(long_catalogue.size(), 259u);

    const struct {
        const char* name;
        std::string source;
        std::string catalogue;
        int status;
        std::string output;
    } cases[] = {
        {"the longest source that fits", deep, catalogue, 0, Prompt + "M.TXT\n"},
        {"a source one character longer", deeper, catalogue, 3, Prompt + "Runtime error 003 at 004E:0017.\r\n"},
        {"a catalogue path of 259 characters", source, long_catalogue, 3,
            Prompt + "Runtime error 003 at 003C:0013.\r\n"},
    };
    for (const auto& c : cases) {
        unlink(catalogue.c_str());
        ProcessResult result = RunWith("1\n", {"/S" + c.source, "/D" + c.catalogue});
        EXPECT_EQ(result.exit_status, c.status) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
    }
    // Nothing was written under a shortened name.
    EXPECT_FALSE(Exists(long_catalogue));
    // Cut to 255 characters, the path would lose ".txt" and end in "/catalogue" inside a directory
    // that exists, so a shortened name really could have been created there.
    EXPECT_FALSE(Exists(long_catalogue.substr(0, 255)));
    EXPECT_EQ(Catalogue(), "");
}

TEST_F(CatalogueRunTest, ControlBytesInANameAreShownAsQuestionMarks)
{
    // Each control byte becomes one question mark, so the name keeps its length. Shown as they
    // are, a line feed would split the echo, an escape sequence would reach the terminal, and 0x1A
    // would put an end-of-text mark inside the catalogue.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"A\x1A.TXT", "A?.TXT"},
        {"CR\rLF\n.TXT", "CR?LF?.TXT"},
        {"\x1B[2J\x7F.TXT", "?[2J?.TXT"},
    };
    for (const auto& c : cases) {
        unlink(catalogue.c_str());
        chmod(source.c_str(), 0755);
        // The source directory lasts through all cases, so the earlier names are removed to leave
        // one file, and one echoed name, per run.
        for (const auto& other : cases)
            unlink((source + "/" + other.name).c_str());
        AddSource(c.name, MessageFile);
        // Twice: the second run's Ctrl-Z rule must keep the first run whole.
        ASSERT_EQ(Run("1\n").exit_status, 0) << c.shown;
        ProcessResult result = Run("2\n");
        ASSERT_EQ(result.exit_status, 0) << c.shown;
        EXPECT_EQ(result.output, Prompt + c.shown + "\n");
        // Names fill a 12-character column: "A?.TXT" has 6 characters and gets 6 blanks.
        std::string padded = c.shown + std::string(12 - c.shown.size(), ' ');
        EXPECT_EQ(Catalogue(),
            "0001 " + padded + " QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 1 123 BTest message\r\n" + PinnedClosingLine +
                "0002 " + padded + " QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 1 123 BTest message\r\n" + PinnedClosingLine)
            << c.shown;
    }
}

// Every case runs twice, with standard error on a pipe and on a terminal. Exit status and standard
// output must be equal in both; the explanation appears on the terminal alone. Runs that end with
// status 0 but catalogue nothing are explained too.
TEST_F(CatalogueRunTest, StandardErrorExplainsEveryStopToAPersonOnly)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
        std::string output;
        std::string said; // on a terminal
    } cases[] = {
        {"a missing source directory", {"/S" + directory / "nonexistent", "/D" + catalogue}, {}, 0, Prompt,
            directory / "nonexistent" + ": no such directory; nothing catalogued"},
        {"no directory for drive D", {"/S."}, {}, 3, Prompt + "Runtime error 003 at 003C:0013.\r\n",
            "mirvel: catalogue d:\\afu: drive D has no directory (set MIRVEL_DRIVE_D)"},
        {"no directory for drive A", {"/D" + catalogue}, {}, 0, Prompt,
            "mirvel: drive A has no directory (set MIRVEL_DRIVE_A); nothing catalogued"},
        {"no directory for drive A, a directory on it", {"/Sa:\\disks", "/D" + catalogue}, {}, 0, Prompt,
            "mirvel: a:\\disks: drive A has no directory (set MIRVEL_DRIVE_A); nothing catalogued"},
        {"a catalogue that is a directory", {"/S" + source, "/D" + directory.path.string()}, {}, 5,
            Prompt + "Runtime error 005 at 003D:0012.\r\n",
            "mirvel: cannot open catalogue " + directory.path.string() + ": Is a directory"},
        {"a disk number that is not one", {"/S" + source, "/D" + catalogue}, {}, 106,
            Prompt + "Runtime error 106 at 000A:0011.\r\n", "mirvel: the disk number typed is not a number"},
    };
    for (const auto& c : cases) {
        for (bool terminal : {false, true}) {
            unlink(catalogue.c_str());
            ProcessOptions options;
            options.arguments = c.arguments;
            // The input is chosen by the case's name, so this text and the one in the table must
            // be changed together.
            options.input = std::string(c.name) == "a disk number that is not one" ? "x\n" : "1\n";
            options.environment = PinnedDate();
            options.working_directory = working_directory;
            options.errors_to_terminal = terminal;
            ProcessResult result = RunMirvel(options);
            EXPECT_EQ(result.exit_status, c.status) << c.name;
            EXPECT_EQ(result.output, c.output) << c.name << (terminal ? ", on a terminal" : ", on a pipe");
            if (terminal)
                EXPECT_NE(result.errors.find(c.said), std::string::npos) << c.name << ": " << result.errors;
            else
                EXPECT_EQ(result.errors, "") << c.name;
        }
    }
}

TEST_F(CatalogueRunTest, TheExampleDiskGetsOneLinePerRecognisedFile)
{
    // The macro has to be a string literal, since it is joined to "/S" by placing the two side by
    // side.
    ProcessResult result = RunWith("12\n", {"/S" MIRVEL_EXAMPLES_DIRECTORY, "/D" + catalogue});
    ASSERT_EQ(result.exit_status, 0);
    std::istringstream echoed(result.output.substr(Prompt.size()));
    std::vector<std::string> names;
    for (std::string name; std::getline(echoed, name);)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> {"CLUSTER.TXT", "DISCONN.TXT", "DXSPOT.TXT", "JASLIST.TXT", "MSG0815.TXT",
            "MSG0816.TXT", "NOTES.TXT", "NUMBERS.TXT", "PROMPT.TXT", "RUDAK.TXT", "TOLOCAL.TXT", "TRANSFER.TXT"}));
    std::istringstream lines(Catalogue());
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
        // back() on an empty string is undefined, so an empty line has to end the test here.
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r') << "every catalogue line ends in CR LF";
        entries.push_back(line);
    }
    // Twelve files are echoed but only four are recognised; with the closing line that makes five.
    // The count must hold before back() and pop_back() are used.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.back() + "\n", PinnedClosingLine);
    // The closing line is taken off before sorting: "-" sorts before "0", so it would otherwise
    // move to the front.
    entries.pop_back();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries,
        (std::vector<std::string> {
            "0012 CLUSTER.TXT                    Cluster                 AO-13 Transponder ab 22 UTC wieder akti\r",
            "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.04  <JAS> Keplerdaten AO-13 vom 5. August\r",
            "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten AO-13 fuer August\r",
            "0012 MSG0816.TXT  QQ5KL    QQ0XYZ   QQ7MN  07.08.93 712 TECSuche Schaltplan fuer 2m-Endstufe\r",
        }));
}

} // namespace

} // namespace mirvel
