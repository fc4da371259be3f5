// Diskette images read directly: the DOS search on the image's own
// directory, its order and its short names, directories inside the image,
// and the image left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "disk_image_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

// The entry a MessageHeader gives, after the padded name.
const std::string HeaderColumns = "QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS";

std::string Entry(const std::string& padded_name, const std::string& subject)
{
    return "0012 " + padded_name + " " + HeaderColumns + subject + "\r\n";
}

// A disk with every kind of directory entry: ordinary, read-only, hidden
// and system files, a long name, a deleted file, a subdirectory, the
// volume label, a name beyond ASCII and one whose first byte is 0xE5.
class MixedDiskTest : public DiskImageTest {
protected:
    void SetUp() override
    {
        DiskImageTest::SetUp();
        if (IsSkipped())
            return;
        Format();
        Put("MSG0815.TXT", Lines(MessageHeader, "Bahndaten"));
        Put("HIDDEN.TXT", Lines(MessageHeader, "versteckt"));
        Put("\xC3\x9C"
            "BER.TXT",
            Lines(MessageHeader, "Ueberall"));
        Put("DELETED.TXT", Lines(MessageHeader, "geloescht"));
        Put("SYSTEM.TXT", Lines(MessageHeader, "System"));
        Put("Gr\xC3\xBC\xC3\x9F"
            "e_aus_K\xC3\xB6ln.txt",
            Lines(MessageHeader, "Gruesse"));
        Put("READONLY.TXT", Lines(MessageHeader, "schreibgeschuetzt"));
        MtoolsOrFail("mmd", {"::/MAIL"});
        Put("MAIL/INSIDE.TXT", Lines(MessageHeader, "im Verzeichnis"));
        Put("SETUP.EXE", Lines(MessageHeader, "Programm"));
        Put("NOTES.TXT", Lines("Notizen zur Station", "zweite Zeile"));
        Put("ZBAND.TXT", Lines(MessageHeader, "Sigma"));
        MtoolsOrFail("mattrib", {"+h", "::/HIDDEN.TXT"});
        MtoolsOrFail("mattrib", {"+s", "::/SYSTEM.TXT"});
        MtoolsOrFail("mattrib", {"+r", "::/READONLY.TXT"});
        MtoolsOrFail("mdel", {"::/DELETED.TXT"});
        // No tool writes a short name that begins with 0xE5 (the code page's
        // sigma): the disk holds 0x05 there, as DOS wrote it.
        std::string bytes = ReadBytes(image);
        bytes[RootEntry(bytes, "ZBAND   TXT")] = '\x05';
        ASSERT_NE(bytes.find("\xE5"
                             "ELETED TXT"),
            std::string::npos)
            << "mdel marks the entry deleted";
        ASSERT_NE(bytes.find("GR\x9A\xE1"
                             "E_~1TXT"),
            std::string::npos)
            << "the long name's short name";
        WriteBytes(image, bytes);
    }
};

TEST_F(MixedDiskTest, EveryOrdinaryFileInTheDirectorysOrderByItsShortName)
{
    std::string before = ReadBytes(image);
    ProcessResult result = RunOnImage(image, {"LANG=C.UTF-8"});
    ASSERT_EQ(result.exit_status, 0) << result.output;

    const std::vector<std::string> shown = {"MSG0815.TXT",
        "\xC3\x9C"
        "BER.TXT",
        "GR\xC3\x9C\xC3\x9F"
        "E_~1.TXT",
        "READONLY.TXT", "NOTES.TXT",
        "\xCF\x83"
        "BAND.TXT"};
    std::string echo = Prompt;
    for (const auto& name : shown)
        echo += name + "\n";
    EXPECT_EQ(result.output, echo);
    // mdir lists the same files in the same order, and SETUP.EXE, which
    // the run passes over.
    std::vector<std::string> listed = MdirNames();
    std::vector<std::string> expected_listing = shown;
    expected_listing.insert(expected_listing.end() - 2, "SETUP.EXE");
    EXPECT_EQ(listed, expected_listing);

    EXPECT_EQ(Catalogue(),
        Entry("MSG0815.TXT ", "Bahndaten") +
            Entry("\x9A"
                  "BER.TXT    ",
                "Ueberall") +
            Entry("GR\x9A\xE1"
                  "E_~1.TXT",
                "Gruesse") +
            Entry("READONLY.TXT", "schreibgeschuetzt") +
            Entry("\xE5"
                  "BAND.TXT   ",
                "Sigma") +
            PinnedClosingLine);
    EXPECT_EQ(ReadBytes(image), before) << "the image is only read";
}

// In the C locale the names are shown as their code page 437 bytes, as on
// a DOS screen; the catalogue is the same.
TEST_F(MixedDiskTest, TheEchoFollowsTheLocale)
{
    ProcessResult utf8 = RunOnImage(image, {"LANG=C.UTF-8"});
    std::string from_utf8 = Catalogue();
    unlink(catalogue.c_str());
    ProcessResult plain = RunOnImage(image, {"LC_ALL=C"});
    ASSERT_EQ(plain.exit_status, 0);
    EXPECT_EQ(plain.output,
        Prompt +
            "MSG0815.TXT\n\x9A"
            "BER.TXT\nGR\x9A\xE1"
            "E_~1.TXT\nREADONLY.TXT\nNOTES.TXT\n\xE5"
            "BAND.TXT\n");
    EXPECT_EQ(Catalogue(), from_utf8);
    EXPECT_NE(utf8.output, plain.output);
}

// Copied out with mcopy, the files whose names agree get the same lines;
// the copy has the hidden and system files, and the long name.
TEST_F(MixedDiskTest, TheCatalogueIsThatOfACopyWhereTheNamesAgree)
{
    ASSERT_EQ(RunOnImage(image).exit_status, 0);
    std::vector<std::string> from_image = LinesOf(Catalogue());
    std::string copied = directory / "copied";
    mkdir(copied.c_str(), 0755);
    MtoolsOrFail("mcopy", {"-s", "::/*", copied + "/"});
    unlink(catalogue.c_str());
    ASSERT_EQ(RunOnImage(copied).exit_status, 0);
    std::vector<std::string> from_copy = LinesOf(Catalogue());
    ASSERT_FALSE(from_image.empty());
    EXPECT_EQ(from_image.back(), from_copy.back());
    std::vector<std::string> only_in_copy;
    for (const auto& line : from_copy) {
        if (std::find(from_image.begin(), from_image.end(), line) == from_image.end())
            only_in_copy.push_back(line.substr(5, 12));
    }
    std::sort(only_in_copy.begin(), only_in_copy.end());
    EXPECT_EQ(only_in_copy,
        (std::vector<std::string> {"Gr\x81\xE1"
                                   "e_aus_K\x94",
            "HIDDEN.TXT  ", "SYSTEM.TXT  "}));
    std::size_t agreeing = 0;
    for (const auto& line : from_image) {
        if (std::find(from_copy.begin(), from_copy.end(), line) != from_copy.end())
            ++agreeing;
    }
    EXPECT_EQ(agreeing, from_image.size() - 1) << "every line but the long name's";
}

// "\" and "/" lead into the image's directories, in either case; a hidden
// directory is reached as DOS reaches it, a name is cut as DOS cuts it
// (eight characters, "." and three), and ".." leads back.
TEST_F(MixedDiskTest, ADirectoryInsideTheImage)
{
    MtoolsOrFail("mmd", {"::/MAIL/ARCHIVES"});
    Put("MAIL/ARCHIVES/OLD.TXT", Lines(MessageHeader, "alt"));
    MtoolsOrFail("mattrib", {"+h", "::/MAIL/ARCHIVES"});
    std::string before = ReadBytes(image);
    ProcessResult root = RunOnImage(image);
    ASSERT_EQ(root.exit_status, 0);
    const std::string root_catalogue = Catalogue();
    const std::string inside = Entry("INSIDE.TXT  ", "im Verzeichnis") + PinnedClosingLine;
    const std::string archived = Entry("OLD.TXT     ", "alt") + PinnedClosingLine;
    const struct {
        std::string path;
        std::string echo;
        std::string catalogue;
    } cases[] = {
        {image + "\\MAIL", "INSIDE.TXT\n", inside},
        {image + "/mail/", "INSIDE.TXT\n", inside},
        {image + "\\Mail\\archives", "OLD.TXT\n", archived},
        {image + "\\MAIL\\ARCHIVES1993", "OLD.TXT\n", archived},
        {image + "\\MAIL\\ARCHIVES\\..\\.", "INSIDE.TXT\n", inside},
        {image + "\\MAIL\\..", root.output.substr(Prompt.size()), root_catalogue},
        {image + "\\NOPE", "", PinnedClosingLine},
        {image + "\\MSG0815.TXT", "", PinnedClosingLine},
        {image + "\\HIDDEN.TXT\\..", "", PinnedClosingLine},
    };
    for (const auto& c : cases) {
        unlink(catalogue.c_str());
        ProcessResult result = RunOnImage(c.path);
        ASSERT_EQ(result.exit_status, 0) << c.path << ": " << result.output;
        EXPECT_EQ(result.output, Prompt + c.echo) << c.path;
        EXPECT_EQ(Catalogue(), c.catalogue) << c.path;
    }
    EXPECT_EQ(ReadBytes(image), before);
}

// A directory that is not in the image ends the run quietly, as a missing
// directory does, and on a terminal says so.
TEST_F(MixedDiskTest, ADirectoryNotInTheImageIsSaidOnATerminal)
{
    ProcessResult result = RunOnImage(image + "\\NOPE", {}, true);
    ASSERT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, Prompt);
    EXPECT_EQ(Catalogue(), PinnedClosingLine);
    EXPECT_EQ(result.errors, "mirvel: NOPE: no such directory in the disk image " + image + "; nothing catalogued\r\n");
}

// A read-only image, read by a user who may not write it, is catalogued
// and stays as it was.
TEST_F(MixedDiskTest, AReadOnlyImageWorks)
{
    if (std::string missing = UnprivilegedUserMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    std::string before = ReadBytes(image);
    chmod(image.c_str(), 0444);
    chmod(directory.path.c_str(), 0777);
    ProcessOptions options;
    options.arguments = AsUnprivilegedUser({MIRVEL_EXECUTABLE, "/S" + image, "/D" + catalogue}, PinnedDate());
    options.input = "12\n";
    ProcessResult result = RunProgram(options);
    ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
    EXPECT_EQ(LinesOf(Catalogue()).size(), 6u);
    EXPECT_EQ(ReadBytes(image), before);
    EXPECT_EQ(PermissionBits(image), 0444u);
}

// A drive letter may stand for an image as for a directory.
TEST_F(MixedDiskTest, ADriveThatIsAnImage)
{
    ProcessResult result = RunWith("12\n", {"/Sa:\\MAIL", "/D" + catalogue}, {"MIRVEL_DRIVE_A=" + image});
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(result.output, Prompt + "INSIDE.TXT\n");
}

// The example disk copied onto an image in an order of its own: its lines
// are those of the example directory, in the image's order.
TEST_F(DiskImageTest, TheExampleDiskInTheImagesOrder)
{
    Format();
    std::vector<std::string> names = VisibleNamesIn(MIRVEL_EXAMPLES_DIRECTORY);
    ASSERT_FALSE(names.empty());
    std::sort(names.rbegin(), names.rend());
    for (const auto& name : names)
        Put(name, ReadBytes(std::string(MIRVEL_EXAMPLES_DIRECTORY) + "/" + name));
    ProcessResult from_image = RunOnImage(image);
    ASSERT_EQ(from_image.exit_status, 0) << from_image.output;
    std::string image_catalogue = Catalogue();

    std::vector<std::string> listed = MdirNames();
    EXPECT_EQ(listed, names) << "the image keeps the order the files were copied in";
    std::string echo = Prompt;
    for (const auto& name : listed) {
        if (name.find(".EXE") == std::string::npos)
            echo += name + "\n";
    }
    EXPECT_EQ(from_image.output, echo);

    unlink(catalogue.c_str());
    ASSERT_EQ(RunOnImage(MIRVEL_EXAMPLES_DIRECTORY).exit_status, 0);
    std::vector<std::string> from_directory = LinesOf(Catalogue());
    std::string expected;
    for (const auto& name : listed) {
        for (const auto& line : from_directory) {
            if (line.compare(5, name.size() + 1, name + " ") == 0)
                expected += line;
        }
    }
    expected += PinnedClosingLine;
    EXPECT_EQ(image_catalogue, expected);
    EXPECT_GE(LinesOf(expected).size(), 4u);
}

// Every standard diskette size from 160 KB to 2.88 MB, a FAT16 volume
// without a partition table, and DOS 1 diskettes, whose boot sector gives
// no parameters.
TEST_F(DiskImageTest, EveryDisketteSizeAndFat16)
{
    const std::string expected = Entry("MSG0815.TXT ", "Bahndaten") + PinnedClosingLine;
    for (const char* size : {"160", "180", "320", "360", "720", "1200", "1440", "2880"}) {
        Format(size);
        Put("MSG0815.TXT", Lines(MessageHeader, "Bahndaten"));
        unlink(catalogue.c_str());
        ProcessResult result = RunOnImage(image);
        ASSERT_EQ(result.exit_status, 0) << size << " KB: " << result.output;
        EXPECT_EQ(Catalogue(), expected) << size << " KB";
        std::string bytes = ReadBytes(image);
        if (bytes.size() > 360 * 1024)
            continue;
        // DOS 1 wrote no parameters: its size and the FAT's media byte tell.
        std::fill(bytes.begin() + 3, bytes.begin() + 62, '\0');
        WriteBytes(image, bytes);
        unlink(catalogue.c_str());
        result = RunOnImage(image);
        ASSERT_EQ(result.exit_status, 0) << size << " KB without parameters: " << result.output;
        EXPECT_EQ(Catalogue(), expected) << size << " KB without parameters";
    }

    unlink(image.c_str());
    MtoolsOrFail("mformat", {"-C", "-T", "65536", "-h", "4", "-s", "32", "::"});
    ASSERT_EQ(ReadBytes(image).substr(54, 8), "FAT16   ");
    Put("MSG0815.TXT", Lines(MessageHeader, "Bahndaten"));
    unlink(catalogue.c_str());
    ProcessResult result = RunOnImage(image);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(Catalogue(), expected);
}

// A file's text is read through its whole cluster chain: a first line that
// runs over three clusters, and a second line that starts in the fourth.
TEST_F(DiskImageTest, LinesAcrossClusters)
{
    Format();
    std::string subject(1500, 'x');
    std::string padding(1600 - MessageHeader.size() - 2, ' ');
    Put("LONG.TXT", MessageHeader + padding + "\r\n" + "Betreff ueber Cluster\r\n");
    Put("WIDE.TXT", Lines(MessageHeader, subject));
    ASSERT_EQ(RunOnImage(image).exit_status, 0);
    EXPECT_EQ(Catalogue(),
        Entry("LONG.TXT    ", "Betreff ueber Cluster") + Entry("WIDE.TXT    ", subject.substr(0, 255)) +
            PinnedClosingLine);
}

// The DOS search's rules on the disk's own bytes, each on a disk made for
// it: where a directory ends, how a name is shown, how a directory typed
// inside is found.
TEST_F(DiskImageTest, TheDirectoryRulesOnTheDisksOwnBytes)
{
    auto patch = [&](const std::function<void(std::string&)>& change) {
        std::string bytes = ReadBytes(image);
        change(bytes);
        WriteBytes(image, bytes);
    };
    auto record = [](const std::string& name11, unsigned char attributes) {
        std::string bytes = name11 + std::string(21, '\0');
        bytes[11] = static_cast<char>(attributes);
        return bytes;
    };
    std::string many_names;
    for (int i = 1; i <= 218; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "E%03d", i);
        many_names += std::string(name) + ".TXT\n";
    }
    std::string twenty_names;
    for (int i = 0; i < 20; ++i)
        twenty_names += "M" + std::to_string(10 + i) + ".TXT\n";
    const struct {
        const char* name;
        std::function<void()> make;
        std::string inside;
        std::string echo;
    } cases[] = {
        {"a subdirectory over two clusters",
            [&] {
                Format();
                MtoolsOrFail("mmd", {"::/MAIL"});
                for (int i = 0; i < 20; ++i)
                    Put("MAIL/M" + std::to_string(10 + i) + ".TXT", Lines(MessageHeader, "Nummer"));
            },
            "\\MAIL", twenty_names},
        {"a root directory of 220 entries, 13 3/4 sectors",
            [&] {
                Format();
                Put("LAST.TXT", Lines(MessageHeader, "Letzte"));
                patch([&](std::string& b) {
                    std::size_t last = RootEntry(b, "LAST    TXT");
                    std::string moved = b.substr(last, 32);
                    SetWord(b, 17, 220);
                    for (int i = 1; i <= 218; ++i) {
                        char name[12];
                        std::snprintf(name, sizeof name, "E%03d    TXT", i);
                        b.replace(Layout1440::Root + 32 * static_cast<std::size_t>(i), 32, record(name, 0x20));
                    }
                    b.replace(Layout1440::Root + 32 * 219, 32, moved);
                    // Past the root's 220 entries, though in its last sector.
                    b.replace(Layout1440::Root + 32 * 220, 32, record("BEYOND  TXT", 0x20));
                });
            },
            "", many_names + "LAST.TXT\n"},
        {"entries after one never used",
            [&] {
                Format();
                Put("A.TXT", Lines(MessageHeader, "eins"));
                Put("B.TXT", Lines(MessageHeader, "zwei"));
                Put("C.TXT", Lines(MessageHeader, "drei"));
                patch([&](std::string& b) { b.replace(RootEntry(b, "B       TXT"), 32, std::string(32, '\0')); });
            },
            "", "A.TXT\n"},
        {"names as DOS shows them",
            [&] {
                Format();
                Put("README", Lines(MessageHeader, "ohne Endung"));
                Put("MSG0815.TXT", Lines(MessageHeader, "mit Leerzeichen"));
                Put("AXB.TXT", Lines(MessageHeader, "Steuerzeichen"));
                patch([&](std::string& b) {
                    b.replace(RootEntry(b, "MSG0815 TXT"), 11, "MSG 0815TXT");
                    b[RootEntry(b, "AXB     TXT") + 1] = '\x01';
                });
            },
            "", "README\nMSG 0815.TXT\nA?B.TXT\n"},
        {"a subdirectory with an extension",
            [&] {
                Format();
                MtoolsOrFail("mmd", {"::/MAIL.OLD"});
                Put("MAIL.OLD/X.TXT", Lines(MessageHeader, "alt"));
            },
            "\\mail.old", "X.TXT\n"},
        {"128 sectors a cluster",
            [&] {
                unlink(image.c_str());
                MtoolsOrFail("mformat", {"-C", "-T", "65536", "-h", "4", "-s", "32", "-c", "128", "::"});
                ASSERT_EQ(ReadBytes(image)[13], '\x80');
                Put("X.TXT", Lines(MessageHeader, "gross"));
                Put("Y.TXT", Lines(MessageHeader, "auch"));
            },
            "", "X.TXT\nY.TXT\n"},
        {"a directory typed in UTF-8 with an umlaut",
            [&] {
                Format();
                MtoolsOrFail("mmd",
                    {"::/\xC3\x9C"
                     "BER"});
                Put("\xC3\x9C"
                    "BER/U.TXT",
                    Lines(MessageHeader, "drueber"));
            },
            "\\\xC3\xBC"
            "ber",
            "U.TXT\n"},
        {"a directory typed in UTF-8 with an accent",
            [&] {
                Format();
                MtoolsOrFail("mmd", {"::/CAF\xC3\x89"});
                Put("CAF\xC3\x89/C.TXT", Lines(MessageHeader, "Kaffee"));
            },
            "\\caf\xC3\xA9", "C.TXT\n"},
        {"a directory typed in code page 437",
            [&] {
                Format();
                MtoolsOrFail("mmd", {"::/CAF\xC3\x89"});
                Put("CAF\xC3\x89/C.TXT", Lines(MessageHeader, "Kaffee"));
            },
            "\\caf\x82", "C.TXT\n"},
    };
    for (const auto& c : cases) {
        c.make();
        unlink(catalogue.c_str());
        ProcessResult result = RunOnImage(image + c.inside, {"LANG=C.UTF-8"});
        EXPECT_EQ(result.exit_status, 0) << c.name;
        EXPECT_EQ(result.output, Prompt + c.echo) << c.name;
        // Every text with a message header gets its line, and the run its closing line.
        std::size_t texts = 0;
        for (char byte : c.echo)
            texts += byte == '\n' ? 1 : 0;
        if (c.echo.rfind("E001", 0) == 0)
            texts = 1; // the empty files make no line
        EXPECT_EQ(LinesOf(Catalogue()).size(), texts + 1) << c.name;
    }
}

// A whole hard disk with an MBR partition table is read as its first
// primary FAT partition, directories inside too; a table without one is
// said to be so.
TEST_F(DiskImageTest, AHardDiskImageIsReadAsItsFirstFatPartition)
{
    MtoolsOrFail("mformat", {"-C", "-T", "65536", "-h", "4", "-s", "32", "::"});
    Put("MSG0815.TXT", Lines(MessageHeader, "Bahndaten"));
    MtoolsOrFail("mmd", {"::/MAIL"});
    Put("MAIL/IN.TXT", Lines(MessageHeader, "im Verzeichnis"));
    std::string volume = ReadBytes(image);
    ASSERT_EQ(RunOnImage(image).exit_status, 0);
    const std::string from_volume = Catalogue();
    for (int type : {0x06, 0x04, 0x0E, 0x01}) {
        WriteBytes(image, HardDiskOf(volume, static_cast<unsigned char>(type)));
        unlink(catalogue.c_str());
        ProcessResult result = RunOnImage(image);
        ASSERT_EQ(result.exit_status, 0) << type << ": " << result.output;
        EXPECT_EQ(result.output, Prompt + "MSG0815.TXT\n");
        EXPECT_EQ(Catalogue(), from_volume);
    }
    unlink(catalogue.c_str());
    ProcessResult inside = RunOnImage(image + "\\MAIL");
    EXPECT_EQ(inside.output, Prompt + "IN.TXT\n");

    WriteBytes(image, HardDiskOf(volume, 0x83));
    WriteBytes(catalogue, OldCatalogue);
    ProcessResult linux_only = RunOnImage(image, {}, true);
    EXPECT_EQ(linux_only.exit_status, 162);
    EXPECT_EQ(linux_only.output, Prompt + "Runtime error 162 at 004E:0017.\r\n");
    EXPECT_EQ(linux_only.errors,
        "mirvel: disk image " + image + ": its partition table holds no FAT12 or FAT16 partition\r\n");
    EXPECT_EQ(Catalogue(), OldCatalogue);
}

// A loop device over an image is read as the image is, and only read.
TEST_F(MixedDiskTest, ALoopDeviceIsReadAsItsImage)
{
    ASSERT_EQ(RunOnImage(image, {"LANG=C.UTF-8"}).exit_status, 0);
    const std::string from_image = Catalogue();
    LoopDevice loop(image);
    if (loop.path.empty())
        GTEST_SKIP() << loop.why;
    std::string before = ReadBytes(image);
    for (const std::string& path : {loop.path, loop.path + "\\MAIL"}) {
        unlink(catalogue.c_str());
        ProcessResult result = RunOnImage(path, {"LANG=C.UTF-8"});
        ASSERT_EQ(result.exit_status, 0) << path << ": " << result.output;
        if (path == loop.path)
            EXPECT_EQ(Catalogue(), from_image);
        else
            EXPECT_EQ(result.output, Prompt + "INSIDE.TXT\n");
    }
    EXPECT_EQ(ReadBytes(image), before);

    // A user who may not read the device is told which group may.
    if (std::string missing = UnprivilegedUserMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    struct stat device;
    ASSERT_EQ(stat(loop.path.c_str(), &device), 0);
    if ((device.st_mode & S_IROTH) != 0)
        GTEST_SKIP() << loop.path << " may be read by anyone here";
    chmod(directory.path.c_str(), 0777);
    unlink(catalogue.c_str());
    ProcessOptions options;
    options.arguments = AsUnprivilegedUser({MIRVEL_EXECUTABLE, "/S" + loop.path, "/D" + catalogue}, PinnedDate());
    options.input = "12\n";
    options.errors_to_terminal = true;
    ProcessResult refused = RunProgram(options);
    EXPECT_EQ(refused.exit_status, 5);
    EXPECT_EQ(refused.output, Prompt + "Runtime error 005 at 004E:0017.\r\n");
    // The group is named only where it may read the device; a device of
    // mode 0600 is its owner's alone.
    const std::string said = (device.st_mode & S_IRGRP) != 0
        ? ": Permission denied; members of the group "
        : ": Permission denied; only its owner " + std::string(getpwuid(device.st_uid)->pw_name) + " may read it";
    EXPECT_NE(refused.errors.find("diskette drive " + loop.path + said), std::string::npos) << refused.errors;
}

// The catalogue is a text file, never a diskette: the image being read, a
// link to it, another image, a drive are refused before anything is
// opened for writing, and keep their bytes and their mode.
TEST_F(MixedDiskTest, TheCatalogueIsNeverADiskette)
{
    std::string other = directory / "other.img";
    WriteBytes(other, ReadBytes(image));
    std::string link = directory / "link.img";
    ASSERT_EQ(symlink(image.c_str(), link.c_str()), 0);
    std::string hard_disk = directory / "hd.img";
    WriteBytes(hard_disk, HardDiskOf(ReadBytes(image), 0x01));
    // A FAT32 file system, which mirvel does not read, is a disk all the
    // same, and so is a hard disk whose FAT partition is FAT32 or lies
    // partly past the image's end.
    std::string fat32 = directory / "fat32.img";
    {
        std::string sector(512, '\0');
        const unsigned char bpb[] = {
            0xEB, 0x58, 0x90, 'M', 'S', 'D', 'O', 'S', '5', '.', '0', 0x00, 0x02, 8, 32, 0, 2, 0, 0, 0, 0, 0xF8, 0, 0};
        sector.replace(0, sizeof bpb, reinterpret_cast<const char*>(bpb), sizeof bpb);
        SetWord(sector, 32, 140000 & 0xFFFF); // the sectors, in 32 bits
        SetWord(sector, 34, 140000 >> 16);
        SetWord(sector, 36, 1000); // the FAT's sectors, in 32 bits
        sector.replace(82, 8, "FAT32   ");
        sector[510] = '\x55';
        sector[511] = '\xAA';
        WriteBytes(fat32, sector + std::string(64 * 1024, '\0'));
    }
    std::string fat32_disk = directory / "hd32.img";
    WriteBytes(fat32_disk, HardDiskOf(ReadBytes(image), 0x0C));
    std::string cut_disk = directory / "hdcut.img";
    WriteBytes(cut_disk, HardDiskOf(ReadBytes(image), 0x06).substr(0, 200 * 1024));
    LoopDevice loop(other);
    const std::string being_read = "it is the diskette being read (/S), not a text file; nothing written";
    const std::string holds_fat = "it holds a FAT file system (a diskette image), not a text file; nothing written";
    struct Case {
        std::string source;
        std::string target;
        std::string reason;
    };
    std::vector<Case> cases = {
        {image, image, being_read},
        {image, link, being_read},
        {directory / "nothing", image, holds_fat},
        {image, other, holds_fat},
        {image, hard_disk, holds_fat},
        {image, fat32, holds_fat},
        {image, fat32_disk, holds_fat},
        {image, cut_disk, holds_fat},
    };
    if (!loop.path.empty())
        cases.push_back({image, loop.path, "it is a block device (a drive), not a text file; nothing written"});
    for (const auto& c : cases) {
        chmod(image.c_str(), 0640);
        std::string before = ReadBytes(c.target);
        const unsigned mode = PermissionBits(c.target);
        ProcessOptions options;
        options.arguments = {"/S" + c.source, "/D" + c.target};
        options.input = "5\n";
        options.environment = PinnedDateAnd({});
        options.errors_to_terminal = true;
        ProcessResult result = RunMirvel(options);
        EXPECT_EQ(result.exit_status, 5) << c.target;
        EXPECT_EQ(result.output, Prompt + "Runtime error 005 at 003D:0012.\r\n") << c.target;
        EXPECT_EQ(result.errors, "mirvel: catalogue " + c.target + ": " + c.reason + "\r\n") << c.target;
        EXPECT_EQ(ReadBytes(c.target), before) << c.target;
        EXPECT_EQ(PermissionBits(image), 0640u) << c.target;
        EXPECT_EQ(PermissionBits(c.target), mode) << c.target;
    }
    if (loop.path.empty())
        std::printf("no loop device: %s\n", loop.why.c_str());
}

// A text file given as /S and as /D is no diskette: /S has nothing to
// read, as on DOS, and the catalogue takes its closing line.
TEST_F(DiskImageTest, ATextFileAsBothSourceAndCatalogueIsNoDiskette)
{
    std::string text = directory / "afu.txt";
    WriteBytes(text, "0005 A.TXT         x\r\n");
    ProcessOptions options;
    options.arguments = {"/S" + text, "/D" + text};
    options.input = "5\n";
    options.environment = PinnedDateAnd({});
    options.errors_to_terminal = true;
    ProcessResult result = RunMirvel(options);
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output, Prompt);
    EXPECT_EQ(
        result.errors, "mirvel: " + text + ": is neither a directory nor a FAT diskette image; nothing catalogued\r\n");
    EXPECT_EQ(LinesOf(ReadBytes(text)).size(), 2u);
}

// On a host directory, a broken link is passed over as DOS never saw it,
// and without a word even on a terminal: it is no file that went missing.
TEST_F(DiskImageTest, ABrokenLinkIsPassedOverSilently)
{
    std::string host = directory / "host";
    mkdir(host.c_str(), 0755);
    WriteBytes(host + "/A.TXT", Lines(MessageHeader, "da"));
    ASSERT_EQ(symlink((directory / "nowhere").c_str(), (host + "/B.TXT").c_str()), 0);
    ProcessResult result = RunOnImage(host, {}, true);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, Prompt + "A.TXT\n");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(LinesOf(Catalogue()).size(), 2u);
}

} // namespace

} // namespace mirvel
