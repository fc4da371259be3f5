// Damaged images, and files that are no images: each damage stops the run
// in time with code 162, whole lines in the catalogue, and on a terminal
// one line that says what is wrong; anything that is no image keeps the
// way a path that is no directory always went.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "disk_image_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

const std::string FirstEntry = "0012 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSErste Nachricht\r\n";

// A.TXT; then B.TXT over three clusters, its second line running through
// all three, so that reading its first two lines meets every cluster; then
// C.TXT over three clusters whose two lines fill only a part of the first;
// MAIL holds D.TXT.
class DamagedImageTest : public DiskImageTest {
protected:
    void SetUp() override
    {
        DiskImageTest::SetUp();
        if (IsSkipped())
            return;
        Format();
        Put("A.TXT", Lines(MessageHeader, "Erste Nachricht"));
        Put("B.TXT", Lines(MessageHeader, "Zweite Nachricht" + std::string(1200, 'x')));
        Put("C.TXT", Lines(MessageHeader, "Dritte Nachricht") + std::string(1200, 'x'));
        MtoolsOrFail("mmd", {"::/MAIL"});
        Put("MAIL/D.TXT", Lines(MessageHeader, "Vierte Nachricht"));
        sound = ReadBytes(image);
        b_entry = RootEntry(sound, "B       TXT");
        b_first = WordAt(sound, b_entry + 26);
        b_last = b_first;
        while (Fat12Entry(sound, Layout1440::Fat, b_last) < 0xFF8)
            b_last = Fat12Entry(sound, Layout1440::Fat, b_last);
        ASSERT_EQ(b_last, b_first + 2) << "B.TXT takes three clusters in a row";
        a_first = WordAt(sound, RootEntry(sound, "A       TXT") + 26);
        c_entry = RootEntry(sound, "C       TXT");
        c_first = WordAt(sound, c_entry + 26);
        ASSERT_EQ(Fat12Entry(sound, Layout1440::Fat, c_first), c_first + 1) << "C.TXT takes more than a cluster";
        mail_entry = RootEntry(sound, "MAIL       ");
        mail_first = WordAt(sound, mail_entry + 26);
        std::size_t mail = Layout1440::Data + (mail_first - 2) * Layout1440::ClusterSize;
        d_entry = sound.find("D       TXT", mail);
        ASSERT_LT(d_entry, mail + Layout1440::ClusterSize) << "D.TXT in MAIL's first cluster";
    }

    std::string sound;
    std::size_t b_entry = 0, c_entry = 0, mail_entry = 0, d_entry = 0;
    std::uint32_t a_first = 0, b_first = 0, b_last = 0, c_first = 0, mail_first = 0;
};

// A stop before the walk leaves the old catalogue alone; a stop at B.TXT
// keeps A.TXT's line whole.
TEST_F(DamagedImageTest, EachDamageStopsTheRunWithItsCodeAndWholeLines)
{
    constexpr std::size_t Fat = Layout1440::Fat;
    const std::string at_search = "Runtime error 162 at 004E:0017.\r\n";
    const std::string at_b = "A.TXT\nB.TXT\nRuntime error 162 at 003D:0020.\r\n";
    const std::string in_b = "A.TXT\nB.TXT\nRuntime error 162 at 003F:0022.\r\n";
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        bool into_mail;
        std::string output; // after the prompt
        std::string catalogue;
        std::string reason;
    } cases[] = {
        {"a sector size of 0", [](std::string& b) { SetWord(b, 11, 0); }, false, at_search, OldCatalogue,
            "no FAT boot sector: the sector size is none of 512, 1024, 2048 and 4096 bytes"},
        {"3 sectors a cluster", [](std::string& b) { b[13] = 3; }, false, at_search, OldCatalogue,
            "no FAT boot sector: the sectors per cluster are no power of two up to 128"},
        {"no FAT sectors: FAT32", [](std::string& b) { SetWord(b, 22, 0); }, false, at_search, OldCatalogue,
            "a FAT32 file system or none: only FAT12 and FAT16 are read"},
        {"a FAT too small for the clusters", [](std::string& b) { SetWord(b, 22, 1); }, false, at_search, OldCatalogue,
            "no FAT boot sector: its FAT is too small for its clusters"},
        {"a partition table in the first sector",
            [](std::string& b) {
                std::fill(b.begin(), b.begin() + 510, '\0');
                b[446] = '\x80';
                b[450] = '\x06';
            },
            false, at_search, OldCatalogue, "no FAT boot sector: the sector size"},
        {"cut short by a sector", [](std::string& b) { b.resize(b.size() - 512); }, false, at_search, OldCatalogue,
            "the image is cut short: it holds 1474048 bytes, its file system 1474560"},
        {"cut short in its root directory", [](std::string& b) { b.resize(12 * 1024); }, false, at_search, OldCatalogue,
            "the image is cut short"},
        {"B.TXT's chain loops back to its start", [&](std::string& b) { SetFat12Entry(b, Fat, b_first + 1, b_first); },
            false, in_b, OldCatalogue + FirstEntry, "B.TXT: its cluster chain loops"},
        {"B.TXT's chain loops on its first cluster", [&](std::string& b) { SetFat12Entry(b, Fat, b_first, b_first); },
            false, in_b, OldCatalogue + FirstEntry, "B.TXT: its cluster chain loops"},
        {"B.TXT's chain leaves the disk", [&](std::string& b) { SetFat12Entry(b, Fat, b_first, 0xF00); }, false, in_b,
            OldCatalogue + FirstEntry, "B.TXT: its cluster chain leaves the disk"},
        {"B.TXT's chain runs into a free cluster", [&](std::string& b) { SetFat12Entry(b, Fat, b_first + 1, 2000); },
            false, in_b, OldCatalogue + FirstEntry, "B.TXT: its cluster chain runs into a free cluster"},
        {"B.TXT's chain runs into a bad cluster", [&](std::string& b) { SetFat12Entry(b, Fat, b_first + 1, 0xFF7); },
            false, in_b, OldCatalogue + FirstEntry, "B.TXT: its cluster chain runs into a cluster marked bad"},
        {"B.TXT starts past the end of the disk", [&](std::string& b) { SetWord(b, b_entry + 26, 3000); }, false, at_b,
            OldCatalogue + FirstEntry, "B.TXT: its cluster chain starts outside the disk"},
        {"B.TXT longer than its chain, its second line running to the chain's end",
            [&](std::string& b) {
                std::uint32_t size = WordAt(b, b_entry + 28);
                std::size_t line_end = Layout1440::Data + (b_last - 2) * Layout1440::ClusterSize + size % 512 - 2;
                b.replace(line_end, 2, "xx");
                SetWord(b, b_entry + 30, 1);
            },
            false, in_b, OldCatalogue + FirstEntry, "B.TXT: its cluster chain ends before the file does"},
        {"B.TXT's second cluster is A.TXT's", [&](std::string& b) { SetFat12Entry(b, Fat, b_first, a_first); }, false,
            in_b, OldCatalogue + FirstEntry,
            "B.TXT: its cluster chain is cross-linked: it enters a cluster another chain went through"},
        {"B.TXT starts where A.TXT does", [&](std::string& b) { SetWord(b, b_entry + 26, a_first); }, false, at_b,
            OldCatalogue + FirstEntry,
            "B.TXT: its cluster chain is cross-linked: it enters a cluster another chain went through"},
        {"D.TXT in MAIL starts past the end of the disk", [&](std::string& b) { SetWord(b, d_entry + 26, 3000); }, true,
            "D.TXT\nRuntime error 162 at 003D:0020.\r\n", OldCatalogue,
            "MAIL/D.TXT: its cluster chain starts outside the disk"},
        {"MAIL's chain loops after a full first cluster",
            [&](std::string& b) {
                // Deleted entries fill the cluster, so the listing goes on into the next.
                std::size_t mail = Layout1440::Data + (mail_first - 2) * Layout1440::ClusterSize;
                for (std::size_t at = mail; at < mail + Layout1440::ClusterSize; at += 32) {
                    if (b[at] == '\0')
                        b[at] = '\xE5';
                }
                SetFat12Entry(b, Fat, mail_first, mail_first);
            },
            true, "D.TXT\nRuntime error 162 at 004F:0018.\r\n",
            OldCatalogue + "0012 D.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSVierte Nachricht\r\n",
            "MAIL: its cluster chain loops"},
        {"MAIL past the end of the disk", [&](std::string& b) { SetWord(b, mail_entry + 26, 0xF00); }, true, at_search,
            OldCatalogue, "MAIL: its cluster chain starts outside the disk"},
    };
    // MAIL typed in small letters: the line names it as the disk does.
    for (const auto& c : cases) {
        std::string damaged = sound;
        c.damage(damaged);
        WriteBytes(image, damaged);
        WriteBytes(catalogue, OldCatalogue);
        ProcessResult result = RunOnImage(c.into_mail ? image + "\\mail" : image, {}, true);
        EXPECT_FALSE(result.timed_out) << c.name;
        EXPECT_EQ(result.exit_status, 162) << c.name;
        EXPECT_EQ(result.output, Prompt + c.output) << c.name;
        EXPECT_EQ(Catalogue(), c.catalogue) << c.name;
        std::string line = "mirvel: disk image " + image + ": " + c.reason;
        EXPECT_EQ(result.errors.substr(0, line.size()), line) << c.name;
        EXPECT_EQ(LinesOf(result.errors).size(), 1u) << c.name << ": " << result.errors;
        EXPECT_EQ(ReadBytes(image), damaged) << c.name;
    }
}

// Damage the run never reads past is no stop: the second copy of the FAT,
// the clusters after a file's two lines, a chain longer than its file, a
// chain broken after the clusters the two lines need, a directory's chain
// broken after the entry that ends its listing.
TEST_F(DamagedImageTest, DamageOutsideWhatIsReadStopsNothing)
{
    std::string damaged = sound;
    std::size_t second_fat = Layout1440::Fat + 9 * 512;
    std::fill(
        damaged.begin() + static_cast<long>(second_fat), damaged.begin() + static_cast<long>(second_fat + 512), '\xFF');
    std::size_t b_third = Layout1440::Data + (b_last - 2) * Layout1440::ClusterSize;
    std::fill(damaged.begin() + static_cast<long>(b_third), damaged.begin() + static_cast<long>(b_third + 512), '\0');
    SetWord(damaged, b_entry + 28, 700); // two clusters of the three
    WriteBytes(image, damaged);
    ProcessResult result = RunOnImage(image);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(result.output, Prompt + "A.TXT\nB.TXT\nC.TXT\n");
    EXPECT_EQ(LinesOf(Catalogue()).size(), 4u);

    constexpr std::size_t Fat = Layout1440::Fat;
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        bool into_mail;
    } cases[] = {
        {"C.TXT's chain loops on its first cluster", [&](std::string& b) { SetFat12Entry(b, Fat, c_first, c_first); },
            false},
        {"C.TXT's chain loops back after two", [&](std::string& b) { SetFat12Entry(b, Fat, c_first + 1, c_first); },
            false},
        {"C.TXT's chain leaves the disk", [&](std::string& b) { SetFat12Entry(b, Fat, c_first, 0xF00); }, false},
        {"C.TXT's chain runs into a free cluster", [&](std::string& b) { SetFat12Entry(b, Fat, c_first, 2000); },
            false},
        {"C.TXT's chain runs into a bad cluster", [&](std::string& b) { SetFat12Entry(b, Fat, c_first + 1, 0xFF7); },
            false},
        {"C.TXT's chain runs into A.TXT's", [&](std::string& b) { SetFat12Entry(b, Fat, c_first, a_first); }, false},
        {"C.TXT longer than its chain", [&](std::string& b) { SetWord(b, c_entry + 30, 1); }, false},
        {"MAIL's chain loops", [&](std::string& b) { SetFat12Entry(b, Fat, mail_first, mail_first); }, true},
        {"MAIL's chain runs into a free cluster", [&](std::string& b) { SetFat12Entry(b, Fat, mail_first, 2500); },
            true},
    };
    for (const auto& c : cases) {
        damaged = sound;
        c.damage(damaged);
        WriteBytes(image, damaged);
        WriteBytes(catalogue, OldCatalogue);
        result = RunOnImage(c.into_mail ? image + "\\MAIL" : image);
        EXPECT_EQ(result.exit_status, 0) << c.name;
        EXPECT_EQ(result.output, Prompt + (c.into_mail ? "D.TXT\n" : "A.TXT\nB.TXT\nC.TXT\n")) << c.name;
        EXPECT_EQ(LinesOf(Catalogue()).size(), c.into_mail ? 4u : 6u)
            << c.name; // the old two, the texts, the closing line
        EXPECT_EQ(ReadBytes(image), damaged) << c.name;
    }
}

// What is no image goes the way a path that is no directory went: nothing
// is catalogued, and the run ends with status 0; on a terminal a line says
// the file is there, but neither a directory nor an image.
TEST_F(DamagedImageTest, WhatIsNoImageKeepsTheWayOfAPathThatIsNoDirectory)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a text", Lines(MessageHeader, "kein Abbild")},
        {"an empty file", ""},
        {"a jump, but shorter than a sector", std::string("\xEB\x3C\x90", 3) + std::string(400, '\0')},
        {"a sector without a jump or a signature", std::string(2048, 'x')},
    };
    for (const auto& c : cases) {
        WriteBytes(image, c.bytes);
        WriteBytes(catalogue, OldCatalogue);
        for (const std::string& path : {image, image + "\\MAIL"}) {
            ProcessResult result = RunOnImage(path, {}, true);
            EXPECT_EQ(result.exit_status, 0) << c.name << ", " << path;
            EXPECT_EQ(result.output, Prompt) << c.name << ", " << path;
            EXPECT_EQ(result.errors,
                "mirvel: " + image + ": is neither a directory nor a FAT diskette image; nothing catalogued\r\n")
                << c.name << ", " << path;
        }
        EXPECT_EQ(Catalogue(), OldCatalogue + PinnedClosingLine + PinnedClosingLine) << c.name;
    }
}

// A catalogue named by a link to nothing is not created through the link;
// the line says what is there, and the code stays "file exists".
TEST_F(DamagedImageTest, ACatalogueThatIsALinkToNothing)
{
    std::string dangling = directory / "dangle.txt";
    ASSERT_EQ(symlink((directory / "nowhere").c_str(), dangling.c_str()), 0);
    ProcessOptions options;
    options.arguments = {"/S" + image, "/D" + dangling};
    options.input = "12\n";
    options.environment = PinnedDateAnd({});
    options.errors_to_terminal = true;
    ProcessResult result = RunMirvel(options);
    EXPECT_EQ(result.exit_status, 80);
    EXPECT_EQ(result.errors,
        "mirvel: catalogue " + dangling +
            ": it is a symbolic link to nothing (its target does not exist); nothing written\r\n");
    EXPECT_FALSE(Exists(directory / "nowhere"));
}

} // namespace

} // namespace mirvel
