// Diskette images read directly: the DOS search on the image's own
// directory, its order and its short names, directories inside the image,
// and the image left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "disk_image_fixture.h"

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

} // namespace
