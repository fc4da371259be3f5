// mirvel-find --show: each answer's text read from its disk, a directory
// here (diskette images in find_show_image_test.cpp), shown whole, safely
// and byte for byte; the errors each with its line and status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shown_json.h"
#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

// Fills with blanks by bytes, not glyphs. The text may be no longer than width, since a negative
// difference would wrap to a huge unsigned count and the string constructor would throw.
std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// A mail entry of disk, as mirvel writes it.
std::string Mail(const std::string& disk, const std::string& name, const std::string& subject)
{
    // The subject follows "AMS" with no blank between. The disk's four digits, the padded name and
    // the fixed fields put its first byte at offset 59, so a name over 12 bytes or a number of
    // another length would break the layout.
    return disk + " " + Padded(name, 12) + " QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS" + subject + "\r\n";
}

// The table row expected for an entry that Mail wrote: the last call sign there stands under FROM,
// the first under TO, and 06.08.93 becomes 1993-08-06. Name padding counts bytes, so a UTF-8 name
// with an umlaut comes out one column short.
std::string Row(unsigned disk, const std::string& name, const std::string& subject)
{
    std::string number = std::to_string(disk);
    // Right-aligns the number in five columns, so disk 3 gets four blanks before it. With the two
    // blanks that follow, the name begins at offset 7, which the lower-case test relies on when it
    // replaces the name.
    return std::string(5 - number.size(), ' ') + number + "  " + Padded(name, 12) +
        "  mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  " + subject + "\n";
}

const std::string Heading = "DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n";

// Disk 3 is a directory: a text with an escape sequence and a Ctrl-Z, two
// long names that agree in their first 12 characters, a text in a
// subdirectory, a name in two subdirectories, and one in the root and in
// a subdirectory. Disk 4 is not there.
class FindShowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(directory / "disk03/MAIL");
        std::filesystem::create_directories(directory / "disk03/NEWS");
        WriteBytes(directory / "disk03/AO13.TXT", AO13);
        WriteBytes(directory / "disk03/Bahndaten-August-1993.txt", "1993\n");
        WriteBytes(directory / "disk03/Bahndaten-August-1994.txt", "1994\r\n");
        WriteBytes(directory / "disk03/MAIL/AO13.TXT", "not this one: the root's comes first\r\n");
        // 31 bytes in code page 437, with a lone CR between the lines and no line end after the
        // last. The expected outputs turn that CR into a newline and add the missing one.
        WriteBytes(directory / "disk03/MAIL/B.TXT", "Nachricht f\x81r alle\rzweite Zeile");
        WriteBytes(directory / "disk03/MAIL/NEU.TXT", "neu in MAIL\r\n");
        WriteBytes(directory / "disk03/NEWS/NEU.TXT", "neu in NEWS\r\n");
        WriteBytes(directory / "disk03/.versteckt", "hidden\r\n");
        // The order here is the order of the rows in the expected outputs. "Bahndaten-Au" is
        // exactly the 12 characters that both long names share, and WEG.TXT has AO-13 in its
        // subject so that a query for AO-13 also meets the disk that is not there.
        WriteBytes(catalogue,
            Mail("0003", "AO13.TXT", "AO-13 Bahndaten") + Mail("0003", "Bahndaten-Au", "AO-13 Bahndaten 93/94") +
                Mail("0003", "B.TXT", "Nachricht") + Mail("0003", "NEU.TXT", "Neues") +
                Mail("0004", "WEG.TXT", "AO-13 weg") + "----- Do 05.08.93 -----\r\n");
    }

    // Runs a query on the fixture's catalogue. An empty environment stands for the default one,
    // where disk 3 becomes disk03. A caller who gives one must name every variable the run needs,
    // and cannot ask for a run with none at all.
    ProcessResult Find(std::vector<std::string> arguments, std::vector<std::string> environment = {})
    {
        arguments.insert(arguments.begin(), {"-c", catalogue});
        if (environment.empty())
            environment = {"LANG=C.UTF-8", "MIRVEL_DISK_PATH=" + directory / "disk%02d"};
        return RunMirvelFind(arguments, "", environment);
    }

    TemporaryDirectory directory;
    // Built from directory, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::string catalogue = directory / "afu.txt";
    // 65 bytes in all: 17 for the first line, 32 for the second, the Ctrl-Z, and 15 after it. The
    // size shown counts the whole file, while the text shown ends before the Ctrl-Z.
    const std::string AO13 = "AO-13 Bahndaten\r\nKepler \x1B[2J\x1B]0;owned\x07 \x84nderung\r\n\x1A"
                             "nach dem Ende\r\n";
};

TEST_F(FindShowTest, EachRowAndItsTextsWhole)
{
    // Limited to disk 3 because WEG.TXT on the missing disk 4 would make the status 2.
    ProcessResult result = Find({"--show", "--disk", "3"});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    // AO13.TXT shows the root's text alone, while NEU.TXT, which the root lacks, shows the one in
    // each subdirectory, MAIL before NEWS. ESC and BEL each become one "?", the byte 0x84 becomes
    // a UTF-8 ä, and an empty line closes the texts of each row.
    EXPECT_EQ(result.output,
        Heading + Row(3, "AO13.TXT", "AO-13 Bahndaten") +
            "==> disk 3: AO13.TXT, 65 bytes <==\n"
            "AO-13 Bahndaten\n"
            "Kepler ?[2J?]0;owned? \xC3\xA4nderung\n"
            "\n" +
            Row(3, "Bahndaten-Au", "AO-13 Bahndaten 93/94") +
            "==> disk 3: Bahndaten-August-1993.txt, 5 bytes <==\n"
            "1993\n"
            "==> disk 3: Bahndaten-August-1994.txt, 6 bytes <==\n"
            "1994\n"
            "\n" +
            Row(3, "B.TXT", "Nachricht") +
            "==> disk 3: MAIL/B.TXT, 31 bytes <==\n"
            "Nachricht f\xC3\xBCr alle\n"
            "zweite Zeile\n"
            "\n" +
            Row(3, "NEU.TXT", "Neues") +
            "==> disk 3: MAIL/NEU.TXT, 13 bytes <==\n"
            "neu in MAIL\n"
            "==> disk 3: NEWS/NEU.TXT, 13 bytes <==\n"
            "neu in NEWS\n"
            "\n");
}

// Five answers on disk 3: its directory is listed once for them all.
TEST_F(FindShowTest, ADiskIsReadOncePerQuery)
{
    if (!Exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed (Debian package strace)";
    // EmulatorHides returns the reason to skip, or an empty string when the trace can be used.
    if (std::string hidden = EmulatorHides("strace"); !hidden.empty())
        GTEST_SKIP() << hidden;
    const std::string log = directory / "strace.log";
    ProcessOptions options;
    // Only openat is traced, and -f follows child processes and threads too, so that a listing
    // made in one of them would also be counted.
    options.arguments = {"/usr/bin/strace", "-f", "-qq", "-e", "trace=openat", "-o", log, MIRVEL_FIND_EXECUTABLE, "-c",
        catalogue, "--show", "--disk", "3"};
    // Leak detection is turned off because LeakSanitizer does not work under ptrace, which strace
    // uses; in a sanitizer build it would fail the run.
    options.environment = {"LANG=C.UTF-8", "MIRVEL_DISK_PATH=" + directory / "disk%02d",
        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    ProcessResult result = RunProgram(options);
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    const std::string traced = ReadBytes(log);
    // The quote right after disk03 keeps out the files and subdirectories below it. The flags are
    // matched as strace prints them, so a change in how the directory is opened makes the count 0
    // and fails the test.
    const std::string root = "\"" + directory / "disk03" + "\", O_RDONLY|O_NONBLOCK|O_CLOEXEC|O_DIRECTORY";
    std::size_t listings = 0;
    for (std::size_t at = traced.find(root); at != std::string::npos; at = traced.find(root, at + 1))
        ++listings;
    EXPECT_EQ(listings, 1u) << traced;
}

TEST_F(FindShowTest, NoControlByteReachesTheTerminal)
{
    for (const char* format : {"table", "jsonl"}) {
        ProcessResult result = Find({"--show", "--format", format, "AO-13"});
        // The cast matters where char is signed: without it, each byte from 0x80 up would be
        // negative, pass as less than 0x20, and fail the test on every UTF-8 umlaut. The status is
        // not checked here, since the query also meets disk 4.
        for (char c : result.output)
            EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
                << format << ": the byte " << int(c);
        // Proves that the text with the escape sequence was shown at all; an empty output would
        // pass the loop above.
        EXPECT_NE(result.output.find("?[2J"), std::string::npos) << format;
    }
}

TEST_F(FindShowTest, OutsideAUtf8LocaleTheCodePage437Bytes)
{
    ProcessResult result =
        Find({"--show", "--name", "B.TXT"}, {"LANG=C", "MIRVEL_DISK_PATH=" + directory / "disk%02d"});
    EXPECT_EQ(result.exit_status, 0);
    // The byte 0x81 goes out as it stands on the disk, but the line ends are still made into
    // newlines, so only the character set differs from the UTF-8 output.
    EXPECT_EQ(result.output,
        Heading + Row(3, "B.TXT", "Nachricht") +
            "==> disk 3: MAIL/B.TXT, 31 bytes <==\n"
            "Nachricht f\x81r alle\n"
            "zweite Zeile\n"
            "\n");
}

TEST_F(FindShowTest, TheFirstLinesAndDiskPathOverTheVariable)
{
    // The option's %d makes disk3 of disk 3, and the variable's %02d makes disk03.
    ProcessResult result =
        Find({"--show", "--show-lines", "1", "--disk-path", directory / "disk%d", "--name", "AO13.TXT"},
            {"LANG=C.UTF-8", "MIRVEL_DISK_PATH=" + directory / "disk%02d", "HOME=" + directory.path.string()});
    // disk3 is not there, disk03 is: the option, not the variable, counts.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(
        result.errors, "mirvel-find: disk 3: cannot open " + directory / "disk3" + ": No such file or directory\n");
    // With the variable gone, the leading ~ has to be resolved through HOME for disk03 to be
    // found. The limit of one line cuts the text but not the size told, which stays 65 bytes.
    result = Find({"--show", "--show-lines", "1", "--disk-path", "~/disk%02d", "--name", "AO13.TXT"},
        {"LANG=C.UTF-8", "HOME=" + directory.path.string()});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output,
        Heading + Row(3, "AO13.TXT", "AO-13 Bahndaten") + "==> disk 3: AO13.TXT, 65 bytes <==\nAO-13 Bahndaten\n\n");
}

TEST_F(FindShowTest, AMissingDiskIsOneLineAndTheOthersAreShown)
{
    ProcessResult result = Find({"--show", "AO-13", "--latest"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(
        result.errors, "mirvel-find: disk 4: cannot open " + directory / "disk04" + ": No such file or directory\n");
    // The leading newline makes this match the text's own first line. The same words end the table
    // row, but there blanks stand before them.
    EXPECT_NE(result.output.find("\nAO-13 Bahndaten\n"), std::string::npos);
    // A row whose text could not be read ends the output directly, with neither a "==>" line nor
    // an empty line after it.
    EXPECT_TRUE(result.output.ends_with(Row(4, "WEG.TXT", "AO-13 weg"))) << result.output;
}

// A diskette mounted to show its short names in lower case (vfat's
// shortname=lower) still holds the names DOS catalogued: they are matched
// as DOS matches names, upper-cased in code page 437 (ä as Ä, é as É).
TEST_F(FindShowTest, NamesShownInLowerCaseAreFoundAsDosFindsThem)
{
    std::filesystem::create_directories(directory / "disk05/mail");
    WriteBytes(directory / "disk05/kepler.txt", "Keplerdaten\r\n");
    WriteBytes(directory / "disk05/mail/\xC3\xA4nderung.txt", "\x84nderung\r\n");
    WriteBytes(directory / "disk05/caf\xC3\xA9.txt", "Treffen\r\n");
    // Replaces the fixture's catalogue. Its names are upper case in code page 437 (0x8E is Ä, 0x90
    // is É) and those on the disk are lower case in UTF-8, so a match needs both the conversion
    // and the upper-casing.
    WriteBytes(catalogue,
        Mail("0005", "KEPLER.TXT", "Kepler") + Mail("0005", "\x8ENDERUNG.TXT", "Aenderung") +
            Mail("0005", "CAF\x90.TXT", "Treffen") + "----- Do 05.08.93 -----\r\n");
    ProcessResult result = Find({"--show"});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output,
        Heading + Row(5, "KEPLER.TXT", "Kepler") +
            "==> disk 5: kepler.txt, 13 bytes <==\n"
            "Keplerdaten\n"
            "\n" +
            Row(5, "\xC3\x84NDERUNG.TX", "Aenderung").replace(7, 12, "\xC3\x84NDERUNG.TXT") +
            "==> disk 5: mail/\xC3\xA4nderung.txt, 10 bytes <==\n"
            "\xC3\xA4nderung\n"
            "\n" +
            Row(5, "CAF\xC3\x89.TX", "Treffen").replace(7, 12, "CAF\xC3\x89.TXT    ") +
            "==> disk 5: caf\xC3\xA9.txt, 9 bytes <==\n"
            "Treffen\n"
            "\n");
}

TEST_F(FindShowTest, ANameNotOnItsDisk)
{
    // The disk itself can still be read, so this gets another message than a missing disk does,
    // though the same status, and the row is still shown.
    std::filesystem::remove(directory / "disk03/MAIL/B.TXT");
    ProcessResult result = Find({"--show", "--name", "B.TXT"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.errors, "mirvel-find: disk 3: B.TXT is not on " + directory / "disk03" + "\n");
    EXPECT_EQ(result.output, Heading + Row(3, "B.TXT", "Nachricht"));
}

// Each object parsed as JSON: its fields, then one object for each text,
// with its path, size and text; nulls where none could be read.
TEST_F(FindShowTest, JsonLinesCarryTheTextsAsStrings)
{
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed";
    // No text here has more than two lines, so the limit of 5 cuts nothing. The query has no
    // filter and so takes in disk 4, which gives the status 2.
    ProcessResult result = Find({"--show", "--format", "jsonl", "--show-lines", "5"});
    EXPECT_EQ(result.exit_status, 2);
    const std::string shown = directory / "shown.jsonl";
    WriteBytes(shown, result.output);
    ProcessResult parsed = ShownJsonParsed(shown);
    EXPECT_EQ(parsed.errors, "");
    // One line for each text, so an entry with two texts stands here twice. The doubled
    // backslashes are there because the parser's output shows a newline as the two characters \n,
    // and a null as None.
    EXPECT_EQ(parsed.output,
        "3 AO13.TXT AO13.TXT 65 'AO-13 Bahndaten\\nKepler ?[2J?]0;owned? änderung\\n'\n"
        "3 Bahndaten-Au Bahndaten-August-1993.txt 5 '1993\\n'\n"
        "3 Bahndaten-Au Bahndaten-August-1994.txt 6 '1994\\n'\n"
        "3 B.TXT MAIL/B.TXT 31 'Nachricht für alle\\nzweite Zeile\\n'\n"
        "3 NEU.TXT MAIL/NEU.TXT 13 'neu in MAIL\\n'\n"
        "3 NEU.TXT NEWS/NEU.TXT 13 'neu in NEWS\\n'\n"
        "4 WEG.TXT None None None\n");
}

TEST_F(FindShowTest, BadValuesAndCombinationsAreOneLineAndStatus2)
{
    // A valid path, so that in the cases that use it the combination or value under test is the
    // only thing to complain about.
    const std::string path = "--disk-path=" + directory / "disk%02d";
    // An empty MIRVEL_DISK_PATH gets the same message as one that is not set, while an empty
    // --disk-path is an error of its own. A bad --disk-path is told even without --show.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        // Only the beginning of what follows "mirvel-find: ", so a case may leave out the end of a
        // long message.
        std::string message;
    } cases[] = {
        {{"--show"}, {"LANG=C.UTF-8"}, "--show needs --disk-path or MIRVEL_DISK_PATH"},
        {{"--show"}, {"MIRVEL_DISK_PATH="}, "--show needs --disk-path or MIRVEL_DISK_PATH"},
        {{"--show", "--disk-path", "/srv/disk.img"}, {},
            "--disk-path '/srv/disk.img': the disk's number must stand in it once, as %d (or %02d, %4d), and it "
            "holds none"},
        {{"--show"}, {"MIRVEL_DISK_PATH=/srv/%d/%03d.img"},
            "MIRVEL_DISK_PATH '/srv/%d/%03d.img': the disk's number must stand in it once, as %d (or %02d, %4d), "
            "and it holds 2 such conversions"},
        {{"--show"}, {"MIRVEL_DISK_PATH=/srv/\x1B"},
            "MIRVEL_DISK_PATH '/srv/\\x1B': the disk's number must stand in it once"},
        {{"--show", "--disk-path", "~/%d"}, {}, "--disk-path '~/%d': it begins with ~, and HOME is not set"},
        {{"--disk-path", "x"}, {}, "--disk-path 'x': the disk's number must stand in it once"},
        {{"--disk-path="}, {}, "--disk-path '': an empty value"},
        {{"--show", path, "--disks"}, {},
            "--show shows the text of each entry, and --disks shows no entries: give one of them"},
        {{"--show", path, "--duplicates"}, {},
            "--show shows the text of each entry, and --duplicates shows no entries: give one of them"},
        {{"--show", path, "--count"}, {},
            "--show shows the text of each entry, and --count shows no entries: give one of them"},
        {{"--show", path, "--format", "csv"}, {},
            "--show cannot go with --format csv: a text has no column there (use table or jsonl)"},
        {{"--show", path, "--format", "TSV"}, {},
            "--show cannot go with --format tsv: a text has no column there (use table or jsonl)"},
        {{"--show", path, "--show-lines", "0"}, {}, "--show-lines '0': not a number of lines (1 or more)"},
        {{"--show", path, "--show-lines", "zwei"}, {}, "--show-lines 'zwei': not a number of lines (1 or more)"},
        {{path, "--show-lines", "2"}, {}, "--show-lines limits the texts that --show shows: give --show too"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), {"-c", catalogue});
        // Called directly and not through Find, which would replace an empty environment with its
        // default and so supply the very disk path that some cases must do without.
        ProcessResult result = RunMirvelFind(arguments, "", c.environment);
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += argument + " ";
        EXPECT_EQ(result.exit_status, 2) << joined;
        // The error has to come before any output: not even the heading may be printed.
        EXPECT_EQ(result.output, "") << joined;
        EXPECT_TRUE(result.errors.starts_with("mirvel-find: " + c.message)) << joined << result.errors;
        // Exactly one newline, so the message is a single line even where the value quoted in it
        // holds a control byte, which is written out as \x1B.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << joined << result.errors;
    }
}

} // namespace

} // namespace mirvel
