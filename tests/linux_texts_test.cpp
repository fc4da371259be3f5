// Texts and names made on Linux: LF line ends and UTF-8 in the sources, a
// catalogue that stays code page 437 in whole CR LF lines, and an echo in
// the character set the locale's variables name.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

// The message header as a Linux program saves it: UTF-8, LF line ends.
const std::string Utf8Header = "QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 12:34z  #4711 AMSAT  2345 Bytes\n";
// The entry such a header gives, after the padded name.
const std::string HeaderColumns = "QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS";

class LinuxTextsTest : public CatalogueRunTest {
protected:
    // Runs mirvel with environment on source, disk 12, after removing any
    // catalogue of an earlier run.
    ProcessResult RunOn(const std::string& source_directory, const std::vector<std::string>& environment = {})
    {
        unlink(catalogue.c_str());
        return RunWith("12\n", {"/S" + source_directory, "/D" + catalogue}, environment);
    }

    // The echoed names, without the prompt, in sorted order: the directory
    // decides the order.
    static std::vector<std::string> EchoedNames(const ProcessResult& result)
    {
        std::vector<std::string> names;
        std::istringstream echoed(result.output.substr(std::min(result.output.size(), Prompt.size())));
        for (std::string name; std::getline(echoed, name);)
            names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The catalogue's entry lines in sorted order, and its closing line last.
    std::vector<std::string> SortedCatalogue() const
    {
        std::vector<std::string> lines;
        std::string text = Catalogue();
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start + 2));
        std::sort(lines.begin(), lines.end() - (lines.empty() ? 0 : 1));
        return lines;
    }

    ProcessResult RunTool(std::vector<std::string> arguments)
    {
        ProcessOptions options;
        options.arguments = std::move(arguments);
        // mtools reads and writes host names in the locale's character set.
        options.environment = {"MTOOLS_SKIP_CHECK=1", "LC_ALL=C.UTF-8"};
        return RunProgram(options);
    }
};

// A Linux text and a DOS text, side by side on one disk.
TEST_F(LinuxTextsTest, LinuxTextsAreCataloguedInCodePage437)
{
    AddSource("LINUX.TXT",
        Utf8Header +
            "Gr\xC3\xBC\xC3\x9F"
            "e aus K\xC3\xB6ln \xE2\x80\x93 f\xC3\xBCr alle\n");
    AddSource("DOS.TXT",
        Lines("QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 12:34z  #4711 AMSAT  2345 Bytes",
            "Gr\x81\xE1"
            "e f\x81r alle"));
    AddSource("BOM.TXT", "\xEF\xBB\xBF" + Utf8Header + "S\xC3\xB6hne\n");
    ProcessResult result = RunOn(source);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(SortedCatalogue(),
        (std::vector<std::string> {
            "0012 BOM.TXT      " + HeaderColumns + "S\x94hne\r\n",
            "0012 DOS.TXT      " + HeaderColumns +
                "Gr\x81\xE1"
                "e f\x81r alle\r\n",
            "0012 LINUX.TXT    " + HeaderColumns +
                "Gr\x81\xE1"
                "e aus K\x94ln ? f\x81r alle\r\n",
            PinnedClosingLine,
        }));
}

// Every name under each of the four ways a locale is commonly named: the
// catalogue holds code page 437 whatever the locale, and the echo shows the
// same characters, in UTF-8 where the variables name it.
TEST_F(LinuxTextsTest, NamesAreCutInCharactersAndEchoedInTheLocalesCharacterSet)
{
    const struct {
        const char* name;
        std::string host_name;
        std::string catalogued; // padded to 12
        std::string shown_in_utf8;
    } names[] = {
        {"UTF-8 umlauts, longer than 12 characters",
            "Gr\xC3\xBC\xC3\x9F"
            "e_aus_K\xC3\xB6ln.txt",
            "Gr\x81\xE1"
            "e_aus_K\x94",
            "Gr\xC3\xBC\xC3\x9F"
            "e_aus_K\xC3\xB6"},
        {"an emoji", "73 \xF0\x9F\x98\x80.txt", "73 ?.txt    ", "73 ?.txt"},
        {"code page 437 bytes",
            "\x9A"
            "BER.TXT",
            "\x9A"
            "BER.TXT    ",
            "\xC3\x9C"
            "BER.TXT"},
        {"control characters", "a\rb\nc\x1B[1m\x1A", "a?b?c?[1m?  ", "a?b?c?[1m?"},
    };
    const struct {
        std::vector<std::string> environment;
        bool utf8;
    } locales[] = {
        {{"LC_ALL=C"}, false},
        {{"LC_ALL=C.UTF-8"}, true},
        // Named by the variable, whether or not it is installed.
        {{"LANG=de_DE.UTF-8"}, true},
        {{"LC_ALL=", "LANG=C.UTF-8"}, true},
    };
    for (const auto& n : names) {
        std::string disk = directory / "names";
        RemoveDirectoryTree(disk);
        mkdir(disk.c_str(), 0755);
        WriteBytes(disk + "/" + n.host_name, Utf8Header + "Betreff\n");
        for (const auto& l : locales) {
            std::string context = std::string(n.name) + ", " + l.environment.back();
            ProcessResult result = RunOn(disk, l.environment);
            ASSERT_EQ(result.exit_status, 0) << context << ": " << result.output;
            std::string shown =
                l.utf8 ? n.shown_in_utf8 : n.catalogued.substr(0, n.catalogued.find_last_not_of(' ') + 1);
            EXPECT_EQ(result.output, Prompt + shown + "\n") << context;
            EXPECT_EQ(Catalogue(), "0012 " + n.catalogued + " " + HeaderColumns + "Betreff\r\n" + PinnedClosingLine)
                << context;
        }
    }
}

// The prompt and the closing line are ASCII: a UTF-8 locale changes none
// of the DOS program's output but the names.
TEST_F(LinuxTextsTest, AnAsciiDiskGivesTheSameOutputInEveryLocale)
{
    AddSource("MSG0815.TXT", Lines(MessageHeader, "Bahndaten"));
    ProcessResult plain = RunOn(source, {"LC_ALL=C"});
    std::string plain_catalogue = Catalogue();
    ProcessResult utf8 = RunOn(source, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(utf8.output, plain.output);
    EXPECT_EQ(Catalogue(), plain_catalogue);
    EXPECT_EQ(plain.output, Prompt + "MSG0815.TXT\n");
}

// A 1.44 MB FAT12 diskette image written by mtools, holding ÜBER.TXT and
// a DOS text with code page 437 umlauts; on the disk the names are code
// page 437, as DOS wrote them.
class FatDiskTest : public LinuxTextsTest {
protected:
    void SetUp() override
    {
        LinuxTextsTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* tool : {"/usr/bin/mformat", "/usr/bin/mcopy"}) {
            if (access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed (Debian package mtools)";
        }
        std::string staged = directory / "staged";
        mkdir(staged.c_str(), 0755);
        WriteBytes(staged +
                "/\xC3\x9C"
                "BER.TXT",
            Lines(MessageHeader, "Bahndaten"));
        WriteBytes(staged + "/DOS.TXT",
            Lines(MessageHeader,
                "Gr\x81\xE1"
                "e f\x81r alle"));
        ASSERT_EQ(RunTool({"/usr/bin/mformat", "-i", image, "-C", "-f", "1440", "::"}).exit_status, 0);
        for (const char* name : {"\xC3\x9C"
                                 "BER.TXT",
                 "DOS.TXT"}) {
            ProcessResult result =
                RunTool({"/usr/bin/mcopy", "-i", image, staged + "/" + name, std::string("::/") + name});
            ASSERT_EQ(result.exit_status, 0) << result.errors;
        }
        // 0x9A is the code page's Ü.
        ASSERT_NE(ReadBytes(image).find("\x9A"
                                        "BER    TXT"),
            std::string::npos);
    }

    std::string image = directory / "disk.img";
    const std::string dos_entry = "0012 DOS.TXT      " + HeaderColumns +
        "Gr\x81\xE1"
        "e f\x81r alle\r\n";
};

// Copied out with mcopy, which names the files in UTF-8 as a vfat mount
// does: the catalogue holds the name as DOS wrote it, and a UTF-8 terminal
// shows it as it was typed.
TEST_F(FatDiskTest, CopiedOutTheNamesComeBackInCodePage437)
{
    std::string copied = directory / "copied";
    mkdir(copied.c_str(), 0755);
    ProcessResult copy = RunTool({"/usr/bin/mcopy", "-s", "-i", image, "::", copied + "/"});
    ASSERT_EQ(copy.exit_status, 0) << copy.errors;
    ASSERT_TRUE(Exists(copied +
        "/\xC3\x9C"
        "BER.TXT"))
        << "mcopy names the files in UTF-8";

    ProcessResult result = RunOn(copied, {"LANG=C.UTF-8"});
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(EchoedNames(result),
        (std::vector<std::string> {"DOS.TXT",
            "\xC3\x9C"
            "BER.TXT"}));
    EXPECT_EQ(SortedCatalogue(),
        (std::vector<std::string> {
            dos_entry,
            "0012 \x9A"
            "BER.TXT     " +
                HeaderColumns + "Bahndaten\r\n",
            PinnedClosingLine,
        }));
}

// A driver that passes the disk's own bytes (fusefat) lists the name in
// code page 437 but cannot open it: the run passes over it as over a broken
// link, and catalogues the rest; on a terminal it says which file it passed
// over. Read directly, the image gives every file.
TEST_F(FatDiskTest, MountedByFusefatANameItCannotOpenIsPassedOver)
{
    if (access("/usr/bin/fusefat", X_OK) != 0)
        GTEST_SKIP() << "fusefat is not installed (Debian package fusefat)";
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "FUSE is not available here (/dev/fuse)";
    std::string mounted = directory / "mnt";
    mkdir(mounted.c_str(), 0755);
    ProcessResult mount_result = RunTool({"/usr/bin/fusefat", "-o", "ro", image, mounted});
    if (mount_result.exit_status != 0)
        GTEST_SKIP() << "fusefat cannot mount here: " << mount_result.errors;
    ProcessResult result = RunOn(mounted, {"LANG=C.UTF-8"});
    std::string from_mount = Catalogue();
    ProcessOptions watched;
    watched.arguments = {"/S" + mounted, "/D" + directory / "watched.txt"};
    watched.input = "12\n";
    watched.environment = {"LANG=C.UTF-8"};
    watched.errors_to_terminal = true;
    ProcessResult on_terminal = RunMirvel(watched);
    umount2(mounted.c_str(), MNT_DETACH);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(EchoedNames(result), std::vector<std::string> {"DOS.TXT"});
    EXPECT_EQ(from_mount, dos_entry + PinnedClosingLine);
    EXPECT_EQ(on_terminal.exit_status, 0);
    std::string note = "mirvel: " + mounted +
        "/\xC3\x9C"
        "BER.TXT: listed, but cannot be opened (";
    EXPECT_EQ(on_terminal.errors.substr(0, note.size()), note);
    EXPECT_EQ(on_terminal.errors.substr(on_terminal.errors.size() - 15), "; passed over\r\n");
    EXPECT_EQ(std::count(on_terminal.errors.begin(), on_terminal.errors.end(), '\n'), 1);

    ProcessResult direct = RunOn(image, {"LANG=C.UTF-8"});
    ASSERT_EQ(direct.exit_status, 0) << direct.output;
    EXPECT_EQ(direct.output,
        Prompt +
            "\xC3\x9C"
            "BER.TXT\nDOS.TXT\n")
        << "in the order mcopy wrote them";
}

ProcessResult RunFind(const std::vector<std::string>& arguments) { return RunMirvelFind(arguments); }

// A disk of texts saved on Linux (UTF-8 names and headers, LF line ends),
// catalogued, is found by what a user types.
TEST_F(LinuxTextsTest, MirvelFindFindsLinuxTextsByWhatAUserTypes)
{
    AddSource("Gr\xC3\xBC\xC3\x9F"
              "e_aus_K\xC3\xB6ln.txt",
        "QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 12:34z  #4711 AMSAT  2345 Bytes\n"
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln \xE2\x80\x93 f\xC3\xBCr alle\n");
    AddSource("\xC3\x96"
              "ffnungszeiten.txt",
        "QQ5KL @QQ0XYZ    de:QQ7MN  07.08.93 09:15z  #4712 TECHN  1024 Bytes\n"
        "\xC3\x96"
        "ffnungszeiten der Clubstation\n");
    AddSource("ascii.txt", Lines(MessageHeader, "Bahndaten AO-13 fuer August"));
    ProcessResult run = RunOn(source, {"LANG=de_DE.UTF-8"});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    // Whole CR LF lines of code page 437: three entries and the closing line.
    std::string text = Catalogue();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4);
    EXPECT_EQ(text.find("\xC3"), std::string::npos) << "no UTF-8 in the catalogue";

    const struct {
        std::vector<std::string> query;
        std::vector<std::string> names;
    } cases[] = {
        {{"--name", "gr\xC3\xBC*"},
            {"Gr\xC3\xBC\xC3\x9F"
             "e_aus_K\xC3\xB6"}},
        {{"--subject", "f\xC3\xBCr alle"},
            {"Gr\xC3\xBC\xC3\x9F"
             "e_aus_K\xC3\xB6"}},
        {{"--subject", "F\xC3\x9CR"},
            {"Gr\xC3\xBC\xC3\x9F"
             "e_aus_K\xC3\xB6"}},
        {{"K\xC3\x96LN"},
            {"Gr\xC3\xBC\xC3\x9F"
             "e_aus_K\xC3\xB6"}},
        {{"\xC3\x96"
          "ffnungszeiten"},
            {"\xC3\x96"
             "ffnungszeit"}},
        {{"--name", "\xC3\xB6*"},
            {"\xC3\x96"
             "ffnungszeit"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-c", catalogue, "--format", "tsv"};
        arguments.insert(arguments.end(), c.query.begin(), c.query.end());
        ProcessResult found = RunFind(arguments);
        std::string context = c.query.back();
        ASSERT_EQ(found.exit_status, 0) << context << ": " << found.errors;
        std::vector<std::string> names;
        std::istringstream lines(found.output);
        std::string line;
        std::getline(lines, line); // the header
        while (std::getline(lines, line)) {
            std::size_t name_start = line.find('\t') + 1;
            names.push_back(line.substr(name_start, line.find('\t', name_start) - name_start));
        }
        EXPECT_EQ(names, c.names) << context;
    }

    // The table shows the name and the subject as they were typed, the dash
    // the code page lacks as "?".
    ProcessResult table = RunFind({"-c", catalogue, "--name", "gr\xC3\xBC*"});
    ASSERT_EQ(table.exit_status, 0) << table.errors;
    EXPECT_NE(table.output.find("  Gr\xC3\xBC\xC3\x9F"
                                "e_aus_K\xC3\xB6  "),
        std::string::npos)
        << table.output;
    EXPECT_NE(table.output.find("Gr\xC3\xBC\xC3\x9F"
                                "e aus K\xC3\xB6ln ? f\xC3\xBCr alle"),
        std::string::npos)
        << table.output;
}

} // namespace

} // namespace mirvel
