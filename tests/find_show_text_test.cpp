// The pieces of --show on their own: the disk path template and the way a
// text is shown.
#include <gtest/gtest.h>

#include <string>

#include "find/show/disk_path_template.h"
#include "find/show/shown_text.h"

namespace mirvel {

namespace {

// Works on literals alone, with no file or process involved. A typed template goes through
// ParseDiskPathTemplate together with a home directory, and when the problem text comes back
// empty, DiskPathOf puts a disk number into the parsed template. Stored bytes go through DosTextOf
// and then AppendShownLines, once for UTF-8 output and once for code page 437. Each test is a
// table of inputs and expected answers with a loop over it, so a new case is a new row.
TEST(DiskPathTemplate, NamesEachDiskOrSaysWhyNot)
{
    // The width pads but does not cut: %04d turns 7 into 0007 and leaves 65535 at its five digits.
    // In "%%d" the first percent sign is literal and the second starts the conversion, so disk 1
    // gives "%1". A width of 20 is still taken, 21 is refused.
    const struct {
        const char* typed;
        unsigned disk;
        const char* path; // nullptr: a bad value
    } cases[] = {
        {"/srv/afu/%d.img", 7, "/srv/afu/7.img"},
        {"/srv/afu/%04d.img", 7, "/srv/afu/0007.img"},
        {"/srv/afu/%04d.img", 65535, "/srv/afu/65535.img"},
        {"disk%02d", 12, "disk12"},
        {"disk%3d", 5, "disk  5"},
        {"~/disketten/disk%02d.img", 3, "/home/op/disketten/disk03.img"},
        {"~", 3, nullptr},
        {"~%d", 3, "~3"},
        // Only a "~" alone or before "/" is the home directory.
        {"~op/%d", 3, "~op/3"},
        {"a~/%d", 3, "a~/3"},
        // Every other character is literal, a "%" that starts no conversion too.
        {"100%/disk%d", 1, "100%/disk1"},
        {"%s/%d", 1, "%s/1"},
        {"%%d", 1, "%1"},
        {"%00d/%d", 4, "%00d/4"},
        {"", 1, nullptr},
        {"/srv/afu/disk.img", 1, nullptr},
        {"/srv/%d/%d.img", 1, nullptr},
        {"%-3d", 1, nullptr},
        {"%21d", 1, nullptr},
        {"%20d", 1, "                   1"},
    };
    for (const auto& c : cases) {
        DiskPathParse parse = ParseDiskPathTemplate(c.typed, "/home/op");
        if (c.path == nullptr) {
            EXPECT_FALSE(parse.problem.empty()) << c.typed;
            // The path comparison below must not be reached with a null c.path, which cannot be
            // compared with a string.
            continue;
        }
        EXPECT_EQ(parse.problem, "") << c.typed;
        EXPECT_EQ(DiskPathOf(parse.path_template, c.disk), c.path) << c.typed;
    }
    EXPECT_FALSE(ParseDiskPathTemplate("~/disk%d", "").problem.empty()) << "no home directory";
}

TEST(DiskPathTemplate, TheHomeDirectoryIsLiteralWhateverItHolds)
{
    const struct {
        const char* typed;
        const char* after_home; // nullptr: a bad value
    } cases[] = {
        {"~/disk%d.img", "/disk7.img"},
        {"~/disk%02d.img", "/disk07.img"},
        {"~/disk.img", nullptr},
    };
    // Two conversions are a bad value, so pasting the home directory in before parsing would fail
    // here: "/home/100%done" brings a %d of its own, and "/home/%d" would let "~/disk.img" pass
    // although the typed part names no disk.
    for (std::string home : {"/home/100%done", "/home/%d", "/home/%02d"}) {
        for (const auto& c : cases) {
            DiskPathParse parse = ParseDiskPathTemplate(c.typed, home);
            if (c.after_home == nullptr) {
                EXPECT_FALSE(parse.problem.empty()) << home << " " << c.typed;
                continue;
            }
            EXPECT_EQ(parse.problem, "") << home << " " << c.typed;
            EXPECT_EQ(DiskPathOf(parse.path_template, 7), home + c.after_home) << home << " " << c.typed;
        }
    }
}

TEST(ShownText, LinesEndAtCrLfLoneCrAndLfAndTheTextAtItsCtrlZ)
{
    const struct {
        const char* name;
        std::string bytes;
        // 0 sets no limit; 2 keeps the first two of three lines.
        std::size_t line_limit;
        std::string utf8;
        // A character the code page lacks becomes "?", as the euro sign does, while ü becomes the
        // single byte 0x81.
        std::string cp437;
    } cases[] = {
        {"CR LF", "eins\r\nzwei\r\n", 0, "eins\nzwei\n", "eins\nzwei\n"},
        {"lone CR and LF", "eins\rzwei\ndrei", 0, "eins\nzwei\ndrei\n", "eins\nzwei\ndrei\n"},
        {"CR CR LF leaves an empty line, as DOS reads it", "a\r\r\nb", 0, "a\n\nb\n", "a\n\nb\n"},
        {"empty lines stay", "\r\n\r\nx\r\n", 0, "\n\nx\n", "\n\nx\n"},
        {"the Ctrl-Z ends the text",
            "text\r\n\x1A"
            "danach\r\n",
            0, "text\n", "text\n"},
        {"an escape sequence", "a\x1B[2Jb\x07\x7F\tc", 0, "a?[2Jb???c\n", "a?[2Jb???c\n"},
        {"code page 437", "M\x9ALL \x84\xE1", 0, "M\xC3\x9CLL \xC3\xA4\xC3\x9F\n", "M\x9ALL \x84\xE1\n"},
        {"a line in UTF-8", "M\xC3\xBCll \xE2\x82\xAC", 0, "M\xC3\xBCll \xE2\x82\xAC\n", "M\x81ll ?\n"},
        {"a C1 control makes a line code page 437",
            "\xC2\x9B"
            "2J",
            0,
            "\xE2\x94\xAC\xC2\xA2"
            "2J\n",
            "\xC2\x9B"
            "2J\n"},
        {"the first lines", "1\r\n2\r\n3\r\n", 2, "1\n2\n", "1\n2\n"},
        {"nothing", "", 0, "", ""},
    };
    for (const auto& c : cases) {
        for (bool utf8 : {true, false}) {
            std::string shown;
            AppendShownLines(shown, DosTextOf(c.bytes), utf8, c.line_limit);
            EXPECT_EQ(shown, utf8 ? c.utf8 : c.cp437) << c.name << (utf8 ? " (UTF-8)" : " (code page 437)");
        }
    }
}

} // namespace

} // namespace mirvel
