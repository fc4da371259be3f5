// mirvel-find --show on a small library of diskette images made with
// mtools, and a directory disk among them: the texts byte for byte, names
// beyond ASCII and long names as the catalogue holds them, a damaged
// chain told for its answer alone, and the images never changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_image_fixture.h"
#include "shown_json.h"

namespace mirvel {

namespace {

using namespace test_support;

std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

std::string Mail(const std::string& disk, const std::string& name, const std::string& subject)
{
    return disk + " " + Padded(name, 12) + " QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS" + subject + "\r\n";
}

// A table row of such an entry; name_width is the name's glyphs.
std::string Row(unsigned disk, const std::string& name, std::size_t name_glyphs, const std::string& subject)
{
    std::string number = std::to_string(disk);
    return std::string(5 - number.size(), ' ') + number + "  " + name + std::string(12 - name_glyphs, ' ') +
        "  mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  " + subject + "\n";
}

const std::string Heading = "DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n";

const std::string AO13 = "AO-13 Bahndaten\r\nKepler \x1B[2J\x84nderung\r\n\x1A"
                         "nach dem Ende\r\n";

// Disk 1: AO13.TXT (an escape sequence and a Ctrl-Z), MÜLL.TXT (a short
// name in code page 437), a long name, MAIL/B.TXT, and NEU.TXT in MAIL and
// in NEWS. Disk 2: OK.TXT, and LOOP.TXT whose chain loops inside the file
// (a loop after its last cluster is never met, as mirvel never meets it).
// Disk 3 is a
// directory.
class FindShowImageTest : public DiskImageTest {
protected:
    void SetUp() override
    {
        DiskImageTest::SetUp();
        if (IsSkipped())
            return;
        image = disk1;
        Format();
        Put("AO13.TXT", AO13);
        Put("M\xC3\x9CLL.TXT", "M\x81ll\r\n");
        Put("Bahndaten-August.txt", "lang\r\n");
        MtoolsOrFail("mmd", {"::/MAIL"});
        MtoolsOrFail("mmd", {"::/NEWS"});
        Put("MAIL/B.TXT", "Nachricht\r\n");
        Put("MAIL/NEU.TXT", "neu in MAIL\r\n");
        Put("NEWS/NEU.TXT", "neu in NEWS\r\n");
        image = disk2;
        Format();
        Put("OK.TXT", "gut\r\n");
        Put("LOOP.TXT", std::string(1200, 'x'));
        // Its second cluster leads back to its first, before the third.
        std::string bytes = ReadBytes(disk2);
        std::uint32_t first = WordAt(bytes, RootEntry(bytes, "LOOP    TXT") + 26);
        SetFat12Entry(bytes, Layout1440::Fat, Fat12Entry(bytes, Layout1440::Fat, first), first);
        WriteBytes(disk2, bytes);
        std::filesystem::create_directories(directory / "disk03");
        WriteBytes(directory / "disk03/X.TXT", "im Verzeichnis\n");
        WriteBytes(catalogue,
            Mail("0001", "AO13.TXT", "AO-13 Bahndaten") + Mail("0001", "M\x9ALL.TXT", "Muell") +
                Mail("0001", "BAHNDA~1.TXT", "lang") + Mail("0001", "B.TXT", "Nachricht") +
                Mail("0001", "NEU.TXT", "Neues") + "----- Do 05.08.93 -----\r\n" + Mail("0002", "OK.TXT", "gut") +
                Mail("0002", "LOOP.TXT", "kaputt") + Mail("0002", "OK.TXT", "nochmal") +
                Mail("0003", "X.TXT", "Verzeichnis") + Mail("0004", "WEG.TXT", "weg") + "----- Fr 06.08.93 -----\r\n");
    }

    ProcessResult Find(std::vector<std::string> arguments, const std::string& locale = "LANG=C.UTF-8")
    {
        arguments.insert(arguments.begin(), {"-c", catalogue});
        ProcessOptions options;
        options.arguments = {MIRVEL_FIND_EXECUTABLE};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = {locale, "MIRVEL_DISK_PATH=" + directory / "disk%02d.img"};
        return RunProgram(options);
    }

    std::string disk1 = directory / "disk01.img";
    std::string disk2 = directory / "disk02.img";
    std::string catalogue = directory / "afu.txt";
};

TEST_F(FindShowImageTest, TheTextsOfADiskByteForByte)
{
    std::filesystem::rename(directory / "disk03", directory / "disk03.img");
    const std::string before = ReadBytes(disk1);
    ProcessResult result = Find({"--show", "--disk", "1"});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output,
        Heading + Row(1, "AO13.TXT", 8, "AO-13 Bahndaten") +
            "==> disk 1: AO13.TXT, 54 bytes <==\n"
            "AO-13 Bahndaten\n"
            "Kepler ?[2J\xC3\xA4nderung\n"
            "\n" +
            Row(1, "M\xC3\x9CLL.TXT", 8, "Muell") +
            "==> disk 1: M\xC3\x9CLL.TXT, 6 bytes <==\n"
            "M\xC3\xBCll\n"
            "\n" +
            Row(1, "BAHNDA~1.TXT", 12, "lang") +
            "==> disk 1: BAHNDA~1.TXT, 6 bytes <==\n"
            "lang\n"
            "\n" +
            Row(1, "B.TXT", 5, "Nachricht") +
            "==> disk 1: MAIL/B.TXT, 11 bytes <==\n"
            "Nachricht\n"
            "\n" +
            Row(1, "NEU.TXT", 7, "Neues") +
            "==> disk 1: MAIL/NEU.TXT, 13 bytes <==\n"
            "neu in MAIL\n"
            "==> disk 1: NEWS/NEU.TXT, 13 bytes <==\n"
            "neu in NEWS\n"
            "\n");
    EXPECT_EQ(ReadBytes(disk1), before) << "the image is only read";
}

// A text larger than any diskette's, on a hard disk's FAT16 volume, is read
// only up to the most that is read, and the cut is told; a line limit the
// read part already meets needs no word.
TEST_F(FindShowImageTest, AHugeTextIsReadOnlyAsFarAsIsShownAndItsCutTold)
{
    image = directory / "disk05.img";
    unlink(image.c_str());
    MtoolsOrFail("mformat", {"-C", "-T", "80000", "-h", "16", "-s", "63", "::"});
    std::string huge = "Riesig\r\n";
    while (huge.size() < (std::size_t {17} << 20))
        huge += std::string(70, 'y') + "\r\n";
    Put("HUGE.TXT", huge);
    WriteBytes(catalogue, Mail("0005", "HUGE.TXT", "riesig") + "----- Do 05.08.93 -----\r\n");

    ProcessResult limited = Find({"--show", "--show-lines", "1"});
    EXPECT_EQ(limited.exit_status, 0) << limited.errors;
    EXPECT_EQ(limited.errors, "");
    EXPECT_EQ(limited.output,
        Heading + Row(5, "HUGE.TXT", 8, "riesig") + "==> disk 5: HUGE.TXT, " + std::to_string(huge.size()) +
            " bytes <==\nRiesig\n\n");

    ProcessResult whole = Find({"--show"});
    EXPECT_EQ(whole.exit_status, 0) << whole.errors;
    EXPECT_EQ(whole.errors,
        "mirvel-find: disk 5: HUGE.TXT: shown up to its first 16 MiB of " + std::to_string(huge.size()) + " bytes\n");
    EXPECT_LT(whole.output.size(), huge.size());
}

TEST_F(FindShowImageTest, OutsideAUtf8LocaleTheCodePage437Bytes)
{
    ProcessResult result = Find({"--show", "--subject", "Muell"}, "LC_ALL=POSIX");
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output,
        Heading + Row(1, "M\xC3\x9CLL.TXT", 8, "Muell") + "==> disk 1: M\x9ALL.TXT, 6 bytes <==\nM\x81ll\n\n");
}

// A damaged directory may hold a control byte in a short name; mirvel
// catalogued it as "?", and the text is found by that name.
TEST_F(FindShowImageTest, AShortNameWithAControlByteIsFoundAsCatalogued)
{
    std::string bytes = ReadBytes(disk2);
    bytes[RootEntry(bytes, "OK      TXT") + 1] = '\x1B';
    WriteBytes(disk2, bytes);
    WriteBytes(catalogue, Mail("0002", "O?.TXT", "gut") + "----- Fr 06.08.93 -----\r\n");
    ProcessResult result = Find({"--show"});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, Heading + Row(2, "O?.TXT", 6, "gut") + "==> disk 2: O?.TXT, 5 bytes <==\ngut\n\n");
}

// The damaged chain and the missing image are a line each, for their
// answers alone; the directory disk answers among the images.
TEST_F(FindShowImageTest, DamageAndAMissingImageAreToldAndTheOthersShown)
{
    std::filesystem::rename(directory / "disk03", directory / "disk03.img");
    ProcessResult result = Find({"--show", "--disk", "2-4"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.errors,
        "mirvel-find: disk 2: " + disk2 +
            ": LOOP.TXT: its cluster chain loops\n"
            "mirvel-find: disk 4: cannot open " +
            directory / "disk04.img" + ": No such file or directory\n");
    EXPECT_EQ(result.output,
        Heading + Row(2, "OK.TXT", 6, "gut") + "==> disk 2: OK.TXT, 5 bytes <==\ngut\n\n" +
            Row(2, "LOOP.TXT", 8, "kaputt") + Row(2, "OK.TXT", 6, "nochmal") +
            "==> disk 2: OK.TXT, 5 bytes <==\ngut\n\n" + Row(3, "X.TXT", 5, "Verzeichnis") +
            "==> disk 3: X.TXT, 15 bytes <==\nim Verzeichnis\n\n" + Row(4, "WEG.TXT", 7, "weg"));
}

// A damaged subdirectory, as mirvel meets it only where a run reads it,
// is met only by the answers that look there: the root's texts and the
// other subdirectories' are still shown.
TEST_F(FindShowImageTest, ADamagedSubdirectoryIsToldOnlyForTheNamesNotFoundElsewhere)
{
    std::string bytes = ReadBytes(disk1);
    SetWord(bytes, RootEntry(bytes, "MAIL       ") + 26, 3000);
    WriteBytes(disk1, bytes);
    ProcessResult result = Find({"--show", "--disk", "1", "--subject", "n"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.errors, "mirvel-find: disk 1: " + disk1 + ": MAIL: its cluster chain starts outside the disk\n");
    EXPECT_EQ(result.output,
        Heading + Row(1, "AO13.TXT", 8, "AO-13 Bahndaten") +
            "==> disk 1: AO13.TXT, 54 bytes <==\n"
            "AO-13 Bahndaten\n"
            "Kepler ?[2J\xC3\xA4nderung\n"
            "\n" +
            Row(1, "BAHNDA~1.TXT", 12, "lang") +
            "==> disk 1: BAHNDA~1.TXT, 6 bytes <==\n"
            "lang\n"
            "\n" +
            Row(1, "B.TXT", 5, "Nachricht") + Row(1, "NEU.TXT", 7, "Neues") +
            "==> disk 1: NEWS/NEU.TXT, 13 bytes <==\n"
            "neu in NEWS\n"
            "\n");
}

TEST_F(FindShowImageTest, JsonLinesParsedByAJsonParser)
{
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed";
    ProcessResult result = Find({"--show", "--format", "jsonl", "--disk", "1-2", "--latest"});
    EXPECT_EQ(result.exit_status, 2);
    const std::string shown = directory / "shown.jsonl";
    WriteBytes(shown, result.output);
    ProcessResult parsed = ShownJsonParsed(shown);
    EXPECT_EQ(parsed.errors, "");
    EXPECT_EQ(parsed.output,
        "1 AO13.TXT AO13.TXT 54 'AO-13 Bahndaten\\nKepler ?[2Jänderung\\n'\n"
        "1 MÜLL.TXT MÜLL.TXT 6 'Müll\\n'\n"
        "1 BAHNDA~1.TXT BAHNDA~1.TXT 6 'lang\\n'\n"
        "1 B.TXT MAIL/B.TXT 11 'Nachricht\\n'\n"
        "1 NEU.TXT MAIL/NEU.TXT 13 'neu in MAIL\\n'\n"
        "1 NEU.TXT NEWS/NEU.TXT 13 'neu in NEWS\\n'\n"
        "2 OK.TXT OK.TXT 5 'gut\\n'\n"
        "2 LOOP.TXT None None None\n"
        "2 OK.TXT OK.TXT 5 'gut\\n'\n");
}

// More disks than are held open at once, and then the first ones again:
// each let go is opened again, and every text is shown.
TEST_F(FindShowImageTest, ManyImagesInTurnAndTheFirstAgain)
{
    std::string lines;
    auto entry = [&](unsigned disk) {
        char number[8];
        std::snprintf(number, sizeof number, "%04u", disk);
        lines += Mail(number, "OK.TXT", "gut");
    };
    std::string expected = Heading;
    auto row = [&](unsigned disk) {
        expected +=
            Row(disk, "OK.TXT", 6, "gut") + "==> disk " + std::to_string(disk) + ": OK.TXT, 5 bytes <==\ngut\n\n";
    };
    const std::string bytes = ReadBytes(disk2);
    for (unsigned disk = 10; disk < 50; ++disk) {
        WriteBytes(directory / ("disk" + std::to_string(disk) + ".img"), bytes);
        entry(disk);
        row(disk);
    }
    for (unsigned disk : {10u, 11u, 49u}) {
        entry(disk);
        row(disk);
    }
    WriteBytes(catalogue, lines + "----- Fr 06.08.93 -----\r\n");
    ProcessResult result = Find({"--show", "--name", "OK.TXT"});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output, expected);
}

} // namespace

} // namespace mirvel
