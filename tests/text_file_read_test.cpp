// Reading texts line by line: line ends, UTF-8 and code page 437, a byte
// order mark, and lines longer than the text that keeps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/fatal_stop.h"
#include "io/pending_error.h"
#include "io/text_file.h"
#include "test_support.h"
#include "text_file_fixture.h"

namespace mirvel {

namespace {

using test_support::TextFileTest;
using test_support::WriteBytes;

// One row of the tables below: content goes into the file byte for byte, and expected holds what
// consecutive calls of ReadLine must return. A "" for a read past the end of the text means that
// such a read gives an empty line and leaves no code pending.
struct SourceLinesCase {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
};

// Counts pieces, not bytes: 300 times the two-byte \xC3\xBC is 600 bytes but 300 characters, and
// the rows about the 255-character limit depend on that difference.
std::string Repeated(const std::string& piece, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A CR takes an LF right after it along, while an LF ends a line by itself. So "a\r\r\nb" reads as
// "a", "", "b", and "one\n\rtwo" has an empty line between its words. After a Ctrl-Z, later reads
// give empty lines although bytes follow it.
TEST_F(TextFileTest, ReadLineEndsLinesAtCarriageReturnsAndLineFeeds)
{
    // 45 characters more than a line keeps. The read after it must give "second", so the surplus
    // is passed over and does not come back as a line.
    const std::string long_line(300, 'L');
    // With 127 characters the CR is the last byte of the 128-byte buffer and its LF comes with the
    // next filling; a reader that forgot the CR there would report an extra empty line. The row
    // with a NUL states its length, 4, because the plain literal would end at the NUL.
    const SourceLinesCase cases[] = {
        {"CR LF lines", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three", ""}},
        {"CR alone ends a line", "one\rtwo\r", {"one", "two", "", ""}},
        {"LF alone ends a line", "one\ntwo\nthree\n", {"one", "two", "three", ""}},
        {"LF then CR are two line ends", "one\n\rtwo", {"one", "", "two", ""}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b", ""}},
        {"a mix of all three", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"empty LF lines", "\n\nx\n", {"", "", "x", ""}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x", ""}},
        {"Ctrl-Z after the first line", "one\r\n\x1Atwo\r\n", {"one", "", "", ""}},
        {"Ctrl-Z after an LF line", "one\n\x1Atwo\n", {"one", "", "", ""}},
        {"Ctrl-Z ends a line", "one\x1Atwo\r\n", {"one", "", "", ""}},
        {"no line end at all", "last", {"last", "", "", ""}},
        {"empty file", "", {"", "", "", ""}},
        {"300-character line", long_line + "\r\nsecond\r\n", {long_line.substr(0, 255), "second", "", ""}},
        {"300-character LF line", long_line + "\nsecond\n", {long_line.substr(0, 255), "second", "", ""}},
        {"255-character line", long_line.substr(0, 255) + "\r\nnext", {long_line.substr(0, 255), "next", "", ""}},
        {"line end across the 128-byte buffer", std::string(127, 'a') + "\r\nb", {std::string(127, 'a'), "b", "", ""}},
        {"CR at byte 128, LF at 129", std::string(128, 'a') + "\r\nb", {std::string(128, 'a'), "b", "", ""}},
        {"LF at byte 128", std::string(128, 'a') + "\nb", {std::string(128, 'a'), "b", "", ""}},
        {"NUL and high bytes kept", std::string("a\0\xFF\x84", 4) + "\r\n",
            {std::string("a\0\xFF\x84", 4), "", "", ""}},
    };
    // Four reads whatever the length of the text, so short texts are also read past their end.
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.content, 4), c.expected) << c.name;
}

// Texts made on Linux are UTF-8; the catalogue is code page 437 whatever
// its sources are, and DOS texts come through as their bytes.
TEST_F(TextFileTest, ReadLineTurnsUtf8LinesIntoCodePage437)
{
    // Leaves 2 of the 1,020 judged bytes free, so the three-byte \xE2\x82\xAC placed after it is
    // cut behind its second byte.
    const std::string a_umlauts = Repeated("\xC3\xA4", 509); // 1,018 bytes
    // A line is judged as a whole: one sequence that is not accepted keeps all of it as bytes, so
    // in "\xC3\xBC \xBC" the valid umlaut is not converted either. In an accepted line a character
    // that code page 437 lacks becomes one '?', even the four bytes of the emoji. Some literals
    // are split because a hex escape swallows hex digits behind it: \x9F joined to "e aus" would
    // be read as \x9Fe.
    const SourceLinesCase cases[] = {
        {"umlauts and sharp s",
            "Gr\xC3\xBC\xC3\x9F"
            "e aus K\xC3\xB6ln\n\xC3\x84\xC3\x96\xC3\x9C\n",
            {"Gr\x81\xE1"
             "e aus K\x94ln",
                "\x8E\x99\x9A"}},
        {"e acute", "Caf\xC3\xA9\r\n", {"Caf\x82", ""}},
        {"no-break space",
            "73\xC2\xA0"
            "de\r\n",
            {"73\xFF"
             "de",
                ""}},
        {"en dash",
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x80\x93 f\xC3\xBCr alle\n",
            {"Gr\x81\xE1"
             "e ? f\x81r alle",
                ""}},
        {"emoji", "73 \xF0\x9F\x98\x80 de QQ1ABC\n", {"73 ? de QQ1ABC", ""}},
        {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n", {"??????", ""}},
        {"a combining mark is a character", "Mu\xCC\x88nchen\n", {"Mu?nchen", ""}},
        {"each line on its own",
            "f\x81r\n"
            "f\xC3\xBCr\n",
            {"f\x81r", "f\x81r"}},
        {"C1 control stays bytes",
            "Gr\xC3\xBC\xC2\x85"
            "e\n",
            {"Gr\xC3\xBC\xC2\x85"
             "e",
                ""}},
        {"stray continuation byte stays bytes", "\xC3\xBC \xBC\n", {"\xC3\xBC \xBC", ""}},
        {"overlong form stays bytes", "\xC3\xBC \xC0\xAF\n", {"\xC3\xBC \xC0\xAF", ""}},
        {"the first surrogate stays bytes", "\xC3\xBC \xED\xA0\x80\n", {"\xC3\xBC \xED\xA0\x80", ""}},
        {"the last surrogate stays bytes", "\xC3\xBC \xED\xBF\xBF\n", {"\xC3\xBC \xED\xBF\xBF", ""}},
        {"the character below the surrogates is one", "\xC3\xBC \xED\x9F\xBF\n", {"\x81 ?", ""}},
        {"the last C1 control stays bytes", "\xC3\xBC\xC2\x9F\n", {"\xC3\xBC\xC2\x9F", ""}},
        {"line ending inside a sequence stays bytes", "\xC3\xBC\xC3\n", {"\xC3\xBC\xC3", ""}},
        {"DOS text in code page 437",
            "Gr\x81\xE1"
            "e aus M\x81nchen\r\nS\x94hne\r\n",
            {"Gr\x81\xE1"
             "e aus M\x81nchen",
                "S\x94hne"}},
        {"300 characters keep 255", Repeated("\xC3\xBC", 300) + "\nnext\n", {std::string(255, '\x81'), "next"}},
        {"254 ASCII characters, then an umlaut", std::string(254, 'a') + "\xC3\xA4\n",
            {std::string(254, 'a') + "\x84", ""}},
        {"255 ASCII characters, then anything", std::string(255, 'a') + "\xC3\xA4\xC2\x85\n",
            {std::string(255, 'a'), ""}},
        {"umlaut across the 128-byte buffer", std::string(127, 'a') + "\xC3\xA4\n",
            {std::string(127, 'a') + "\x84", ""}},
        {"sequence cut by the 1,020th byte is dropped",
            a_umlauts +
                "\xE2\x82\xAC"
                "end\nnext\n",
            {std::string(255, '\x84'), "next"}},
        {"1,020-byte line ending inside a sequence stays bytes", a_umlauts + "\xE2\x82\nnext\n",
            {a_umlauts.substr(0, 255), "next"}},
        {"only the first 1,020 bytes are judged", a_umlauts + "xx\xFF\xC2\x85\nnext\n",
            {std::string(255, '\x84'), "next"}},
        {"C1 control beyond 255 characters stays bytes", Repeated("\xC3\xA4", 300) + "\xC2\x85\nnext\n",
            {a_umlauts.substr(0, 255), "next"}},
    };
    // The number of reads follows from the row. Where "next" is expected, the rest of an overlong
    // line must be passed over, even beyond the 1,020 judged bytes.
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.content, static_cast<int>(c.expected.size())), c.expected) << c.name;
}

// The three bytes of the mark are dropped once, at the very beginning; later the same bytes are a
// character that code page 437 lacks, hence the '?'.
TEST_F(TextFileTest, ReadLinePassesOverAByteOrderMarkAtTheStartOnly)
{
    // \xEF\xBB before a line end is neither a mark nor a complete sequence, so both bytes come
    // through unchanged.
    const SourceLinesCase cases[] = {
        {"before a UTF-8 text",
            "\xEF\xBB\xBF"
            "f\xC3\xBCr\nzwei\n",
            {"f\x81r", "zwei"}},
        {"before an ASCII header", "\xEF\xBB\xBFQQ1ABC @QQ0XYZ\r\n", {"QQ1ABC @QQ0XYZ", ""}},
        {"alone", "\xEF\xBB\xBF", {"", ""}},
        {"elsewhere it is a character", "one\n\xEF\xBB\xBFtwo\n", {"one", "?two"}},
        {"two marks: the second is a character", "\xEF\xBB\xBF\xEF\xBB\xBFx\n", {"?x", ""}},
        {"half a mark stays bytes", "\xEF\xBB\n", {"\xEF\xBB", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.content, static_cast<int>(c.expected.size())), c.expected) << c.name;
}

// The second argument of ReadLine limits the characters kept, not the bytes read: the third line
// has 8 bytes, becomes 4 characters, and 3 of them stay.
TEST_F(TextFileTest, ReadLineKeepsCapacityCharacters)
{
    std::string path = directory / "source";
    WriteBytes(path, "abcdefgh\r\nij\r\n\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\n");
    TextFile file;
    AssignFile(file, PathText(path));
    OpenForReading(file);
    // "defgh" must be dropped by this read, or the next one would not start at "ij".
    EXPECT_EQ(ReadLine(file, 3), "abc");
    EXPECT_EQ(ReadLine(file, 3), "ij");
    // Conversion comes before the limit; cutting after 3 bytes would split the second umlaut.
    EXPECT_EQ(ReadLine(file, 3), "\x84\x94\x81");
    CloseFile(file);
    EXPECT_EQ(TakeErrorCode(), 0);
}

} // namespace

} // namespace mirvel
