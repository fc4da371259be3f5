// The bytes that a format must escape or turn, wherever they stand: the
// escaping writers against a plain escape of a plain conversion, each
// format's whole answer for fields full of them, and the same answer into
// a pipe and into a file, written in blocks that suit each.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "find/print/exported_fields.h"
#include "find/print/field_escapes.h"
#include "test_support.h"
#include "text/cp437.h"

namespace mirvel {

namespace {

using namespace test_support;

std::string Utf8Of(std::string_view cp437)
{
    std::string utf8;
    for (char byte : cp437)
        utf8 += Cp437ByteAsUtf8(static_cast<unsigned char>(byte));
    return utf8;
}

// RFC 4180 and JSON, a byte at a time.
std::string PlainCsv(const std::string& utf8)
{
    if (utf8.find_first_of(",\"\r\n") == std::string::npos)
        return utf8;
    std::string quoted = "\"";
    for (char c : utf8)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string PlainJson(const std::string& utf8)
{
    std::string escaped;
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20) {
            char code[7];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// What a writer wrote for text, in room as the printers give it, with
// marks before and after the room that must stay.
template <typename Write>
std::string Written(std::string_view text, Write write)
{
    const std::string before = "before:";
    std::string room = before + std::string(JsonEscapes::Growth * LongestGlyph * text.size() + 64, '#');
    char* end = write(room.data() + before.size(), text);
    EXPECT_EQ(room.substr(0, before.size()), before);
    return std::string(room.data() + before.size(), end);
}

// Texts of every length up to 40 with one or two awkward bytes at every
// place (or none): the quick ways through a text (one to three bytes, four
// to seven, eight to sixteen, sixteen at a time, the last sixteen again)
// give what the plain escape of the plain conversion does.
TEST(FieldEscapes, EveryLengthAndPlaceEscapedAsAPlainWritingDoes)
{
    const std::string awkward = {',', '"', '\\', '\r', '\n', '\t', '\0', '\x01', '\x1F', '\x7F', '\x81', '\xE1'};
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t first = 0; first <= length; ++first) {
            for (std::size_t second = first; second <= length; second += length < 20 ? 1 : 7) {
                for (std::size_t kind = 0; kind < awkward.size(); ++kind) {
                    std::string text;
                    for (std::size_t i = 0; i < length; ++i)
                        text.push_back(static_cast<char>('A' + i % 26));
                    if (first < length)
                        text[first] = awkward[kind];
                    if (second < length)
                        text[second] = awkward[(kind + 5) % awkward.size()];
                    // Printable bytes after the text, which must not be taken.
                    const std::string followed = text + "################";
                    const std::string_view field = std::string_view(followed).substr(0, length);
                    const std::string where = std::to_string(length) + " bytes, at " + std::to_string(first) + " and " +
                        std::to_string(second) + ", byte " + std::to_string(kind);
                    ASSERT_EQ(Written(field, WriteEscapedCp437<CsvEscapes>), PlainCsv(Utf8Of(text))) << where;
                    ASSERT_EQ(Written(field, WriteEscapedCp437<JsonEscapes>), PlainJson(Utf8Of(text))) << where;
                    // Bytes that are their own output: control bytes and line ends
                    // reach the escapes as they are.
                    ASSERT_EQ(Written(field, WriteEscapedUtf8<CsvEscapes>), PlainCsv(text)) << where;
                    ASSERT_EQ(Written(field, WriteEscapedUtf8<JsonEscapes>), PlainJson(text)) << where;
                }
            }
        }
    }
}

// Numbers of every length, each side of every power of ten, and the
// largest, as their digits.
TEST(FieldEscapes, NumbersOfEveryLengthAsTheirDigits)
{
    std::vector<std::uint64_t> numbers = {0, UINT64_MAX, UINT64_MAX - 1};
    for (std::uint64_t power = 1; power <= UINT64_MAX / 10; power *= 10) {
        for (std::uint64_t near : {power - 1, power, power + 1, 2 * power, 9 * power + (power - 1)})
            numbers.push_back(near);
        numbers.push_back(10 * power - 1);
        numbers.push_back(10 * power);
    }
    for (std::uint64_t number : numbers) {
        char digits[LongestNumber + 1];
        char* end = WriteNumber(digits, number);
        EXPECT_EQ(std::string(digits, end), std::to_string(number));
        EXPECT_EQ(DigitCount(number), std::to_string(number).size()) << number;
    }
}

class FindEscapesTest : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    std::string catalogue = directory / "awkward.txt";
};

std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// A literal's bytes, NUL bytes included.
template <std::size_t Size>
std::string Bytes(const char (&text)[Size])
{
    return std::string(text, Size - 1);
}

// A mail entry with every column given, laid out as mirvel lays it out.
std::string MailEntry(const std::string& name, const std::string& to, const std::string& route, const std::string& from,
    const std::string& date, const std::string& info, const std::string& subject)
{
    return "0007 " + Padded(name, 12) + " " + Padded(to, 8) + " " + Padded(route, 8) + " " + Padded(from, 7) + date +
        " " + Padded(info, 7) + subject + "\r\n";
}

// Quotes, commas, tabs, backslashes, control bytes and umlauts in every
// text field; fields of one, three, five, seven, eight, twelve and sixteen
// bytes and longer; the awkward byte first, last, in a block and after
// forty plain bytes.
const std::string SixteenBytes = MailEntry("SIXTEEN.TXT", "\\", ",", "\x81", "08.08.93", "1", "sixteen bytes, \"");
const std::string AwkwardCatalogue = MailEntry("Q\"U,O\\TE.TXT", "A,B\"C\\D", "\"", "X\tY", "06.08.93", "\x94,\"\\a",
                                         Bytes("Gr\x81\xE1"
                                               "e, \"alle\" \\ und \x00\x7F\x1B\x0D\x01 Ende")) +
    MailEntry(
        "PLAIN.TXT", "QQ1ABC", "QQ0XYZ", "QQ2CD", "07.08.93", "711 AMS", "abcdefghijklmnopqrstuvwxyz0123456789ABC,") +
    SixteenBytes +
    MailEntry("LONG.TXT", "QQ1ABC", "QQ0XYZ", "QQ2CD", "09.08.93", Bytes("\x00\x01\x1F"),
        "\\ seventeen bytes and then Pr\x81"
        "fung der Relais f\x81r morgen fr\x81h, \"ok\"\t\\") +
    "----- Mo 09.08.93 -----\r\n";

TEST_F(FindEscapesTest, AwkwardBytesInEveryFieldThroughEveryFormatWhole)
{
    WriteBytes(catalogue, AwkwardCatalogue);
    // ○ is the tab's glyph, ⌂ ← ♪ ☺ ▼ those of 0x7F, 0x1B, 0x0D, 0x01 and
    // 0x1F; 0x00 shows as a blank.
    const struct {
        const char* format;
        std::string output;
    } cases[] = {
        {"table",
            "DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
            "    7  Q\"U,O\\TE.TXT  mail     X\xE2\x97\x8BY       A,B\"C\\D   \"         1993-08-06  "
            "Gr\xC3\xBC\xC3\x9F"
            "e, \"alle\" \\ und  \xE2\x8C\x82\xE2\x86\x90\xE2\x99\xAA\xE2\x98\xBA Ende\n"
            "    7  PLAIN.TXT     mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-07  "
            "abcdefghijklmnopqrstuvwxyz0123456789ABC,\n"
            "    7  SIXTEEN.TXT   mail     \xC3\xBC         \\         ,         1993-08-08  sixteen bytes, \"\n"
            "    7  LONG.TXT      mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-09  \\ seventeen bytes and then "
            "Pr\xC3\xBC"
            "fung der Relais f\xC3\xBCr morgen fr\xC3\xBCh, \"ok\"\xE2\x97\x8B\\\n"},
        {"tsv",
            "disk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n"
            "7\tQ\"U,O\\TE.TXT\tmail\tX\xE2\x97\x8BY\tA,B\"C\\D\t\"\t1993-08-06\t\xC3\xB6,\"\\a\t"
            "Gr\xC3\xBC\xC3\x9F"
            "e, \"alle\" \\ und  \xE2\x8C\x82\xE2\x86\x90\xE2\x99\xAA\xE2\x98\xBA Ende\t"
            "1993-08-09\t1\n"
            "7\tPLAIN.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-07\t711 AMS\t"
            "abcdefghijklmnopqrstuvwxyz0123456789ABC,\t1993-08-09\t2\n"
            "7\tSIXTEEN.TXT\tmail\t\xC3\xBC\t\\\t,\t1993-08-08\t1\tsixteen bytes, \"\t1993-08-09\t3\n"
            "7\tLONG.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-09\t \xE2\x98\xBA\xE2\x96\xBC\t\\ seventeen bytes "
            "and then Pr\xC3\xBC"
            "fung der Relais f\xC3\xBCr morgen fr\xC3\xBCh, \"ok\"\xE2\x97\x8B\\\t"
            "1993-08-09\t4\n"},
        {"csv",
            "disk,name,kind,from,to,route,date,info,subject,run_date,line\r\n"
            "7,\"Q\"\"U,O\\TE.TXT\",mail,X\xE2\x97\x8BY,\"A,B\"\"C\\D\",\"\"\"\",1993-08-06,\"\xC3\xB6,\"\"\\a\","
            "\"Gr\xC3\xBC\xC3\x9F"
            "e, \"\"alle\"\" \\ und  \xE2\x8C\x82\xE2\x86\x90\xE2\x99\xAA\xE2\x98\xBA Ende\","
            "1993-08-09,1\r\n"
            "7,PLAIN.TXT,mail,QQ2CD,QQ1ABC,QQ0XYZ,1993-08-07,711 AMS,"
            "\"abcdefghijklmnopqrstuvwxyz0123456789ABC,\",1993-08-09,2\r\n"
            "7,SIXTEEN.TXT,mail,\xC3\xBC,\\,\",\",1993-08-08,1,\"sixteen bytes, \"\"\",1993-08-09,3\r\n"
            "7,LONG.TXT,mail,QQ2CD,QQ1ABC,QQ0XYZ,1993-08-09, \xE2\x98\xBA\xE2\x96\xBC,\"\\ seventeen bytes and "
            "then Pr\xC3\xBC"
            "fung der Relais f\xC3\xBCr morgen fr\xC3\xBCh, \"\"ok\"\"\xE2\x97\x8B\\\","
            "1993-08-09,4\r\n"},
        {"jsonl",
            "{\"disk\":7,\"name\":\"Q\\\"U,O\\\\TE.TXT\",\"kind\":\"mail\",\"from\":\"X\xE2\x97\x8BY\","
            "\"to\":\"A,B\\\"C\\\\D\",\"route\":\"\\\"\",\"date\":\"1993-08-06\",\"info\":\"\xC3\xB6,\\\"\\\\a\","
            "\"subject\":\"Gr\xC3\xBC\xC3\x9F"
            "e, \\\"alle\\\" \\\\ und  "
            "\xE2\x8C\x82\xE2\x86\x90\xE2\x99\xAA\xE2\x98\xBA Ende\",\"run_date\":\"1993-08-09\",\"line\":1}\n"
            "{\"disk\":7,\"name\":\"PLAIN.TXT\",\"kind\":\"mail\",\"from\":\"QQ2CD\",\"to\":\"QQ1ABC\","
            "\"route\":\"QQ0XYZ\",\"date\":\"1993-08-07\",\"info\":\"711 AMS\","
            "\"subject\":\"abcdefghijklmnopqrstuvwxyz0123456789ABC,\",\"run_date\":\"1993-08-09\",\"line\":2}\n"
            "{\"disk\":7,\"name\":\"SIXTEEN.TXT\",\"kind\":\"mail\",\"from\":\"\xC3\xBC\",\"to\":\"\\\\\","
            "\"route\":\",\",\"date\":\"1993-08-08\",\"info\":\"1\",\"subject\":\"sixteen bytes, \\\"\","
            "\"run_date\":\"1993-08-09\",\"line\":3}\n"
            "{\"disk\":7,\"name\":\"LONG.TXT\",\"kind\":\"mail\",\"from\":\"QQ2CD\",\"to\":\"QQ1ABC\","
            "\"route\":\"QQ0XYZ\",\"date\":\"1993-08-09\",\"info\":\" \xE2\x98\xBA\xE2\x96\xBC\","
            "\"subject\":\"\\\\ seventeen bytes and then Pr\xC3\xBC"
            "fung der Relais f\xC3\xBCr morgen "
            "fr\xC3\xBCh, \\\"ok\\\"\xE2\x97\x8B\\\\\",\"run_date\":\"1993-08-09\",\"line\":4}\n"},
    };
    for (const auto& c : cases) {
        ProcessResult shown = RunMirvelFind({"-c", catalogue, "--format", c.format});
        EXPECT_EQ(shown.exit_status, 0) << c.format << ": " << shown.errors;
        EXPECT_EQ(shown.output, c.output) << c.format;
    }
}

TEST_F(FindEscapesTest, ACatalogueNameThatNeedsEscapesLeadsEachRecord)
{
    WriteBytes(catalogue, AwkwardCatalogue);
    const std::string name = "a,\"b \xC3\xBC.txt";
    WriteBytes(directory / name, SixteenBytes + "----- Mo 09.08.93 -----\r\n");
    const struct {
        const char* format;
        std::string output;
    } cases[] = {
        {"csv",
            "catalogue,disk,name,kind,from,to,route,date,info,subject,run_date,line\r\n"
            "\"a,\"\"b \xC3\xBC.txt\",7,SIXTEEN.TXT,mail,\xC3\xBC,\\,\",\",1993-08-08,1,\"sixteen bytes, \"\"\","
            "1993-08-09,1\r\n"
            "awkward.txt,7,SIXTEEN.TXT,mail,\xC3\xBC,\\,\",\",1993-08-08,1,\"sixteen bytes, \"\"\",1993-08-09,3\r\n"},
        {"jsonl",
            "{\"catalogue\":\"a,\\\"b \xC3\xBC.txt\",\"disk\":7,\"name\":\"SIXTEEN.TXT\",\"kind\":\"mail\","
            "\"from\":\"\xC3\xBC\",\"to\":\"\\\\\",\"route\":\",\",\"date\":\"1993-08-08\",\"info\":\"1\","
            "\"subject\":\"sixteen bytes, \\\"\",\"run_date\":\"1993-08-09\",\"line\":1}\n"
            "{\"catalogue\":\"awkward.txt\",\"disk\":7,\"name\":\"SIXTEEN.TXT\",\"kind\":\"mail\","
            "\"from\":\"\xC3\xBC\",\"to\":\"\\\\\",\"route\":\",\",\"date\":\"1993-08-08\",\"info\":\"1\","
            "\"subject\":\"sixteen bytes, \\\"\",\"run_date\":\"1993-08-09\",\"line\":3}\n"},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.arguments = {
            MIRVEL_FIND_EXECUTABLE, "-c", name, "-c", "awkward.txt", "--format", c.format, "--name", "SIX*"};
        options.working_directory = directory.path.string();
        ProcessResult shown = RunProgram(options);
        EXPECT_EQ(shown.exit_status, 0) << c.format << ": " << shown.errors;
        EXPECT_EQ(shown.output, c.output) << c.format;
    }
}

TEST_F(FindEscapesTest, ACatalogueNameStandsAsItIsInTsvAndIsPaddedByGlyphsInTheTable)
{
    // TSV quotes nothing: a comma or a quote in a name is a byte like any.
    WriteBytes(catalogue, SixteenBytes + "----- Mo 09.08.93 -----\r\n");
    const std::string quoted = "a,\"b\".txt", short_name = "\xC3\xBC.txt";
    WriteBytes(directory / quoted, SixteenBytes + "----- Mo 09.08.93 -----\r\n");
    WriteBytes(directory / short_name, SixteenBytes + "----- Mo 09.08.93 -----\r\n");
    const std::string row =
        "\t7\tSIXTEEN.TXT\tmail\t\xC3\xBC\t\\\t,\t1993-08-08\t1\tsixteen bytes, \"\t1993-08-09\t1\n";
    auto find = [&](const std::vector<std::string>& arguments) {
        ProcessOptions options;
        options.arguments = {MIRVEL_FIND_EXECUTABLE};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.working_directory = directory.path.string();
        return RunProgram(options).output;
    };
    EXPECT_EQ(find({"-c", quoted, "-c", "awkward.txt", "--format", "tsv"}),
        "catalogue\tdisk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n" + quoted + row +
            "awkward.txt" + row);
    // A name of five glyphs in six bytes beside one of eleven: the column
    // is eleven glyphs wide, and the short name is padded by six blanks.
    EXPECT_EQ(find({"-c", short_name, "-c", "awkward.txt"}),
        "CATALOGUE    DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
        "\xC3\xBC.txt            7  SIXTEEN.TXT   mail     \xC3\xBC         \\         ,         1993-08-08  "
        "sixteen bytes, \"\n"
        "awkward.txt      7  SIXTEEN.TXT   mail     \xC3\xBC         \\         ,         1993-08-08  sixteen bytes, "
        "\"\n");
}

// The row that leaves the least room to spare: a group's number, and
// fields of one glyph of three bytes each, the kind's shortest name and no
// subject, so that nearly every byte of the row's room is the room beyond
// its columns. (The sanitizer build checks each write of a row against the
// room reckoned for it: reckoned too small, this stops mirvel-find.)
TEST_F(FindEscapesTest, ARowWithTheLeastRoomToSpareFitsItsRoom)
{
    const std::string entry = "0012 \xDB            \xDB        \xDB        \xDB      05.08.26  <JAS>\r\n";
    WriteBytes(
        catalogue, entry + "----- Mo 09.08.26 -----\r\n" + "0013" + entry.substr(4) + "----- Mo 09.08.26 -----\r\n");
    const std::string block = "\xE2\x96\x88";
    const std::string fields =
        "  " + block + "             jas      " + block + "         " + block + "                   2026-08-05  \n";
    EXPECT_EQ(RunMirvelFind({"-c", catalogue, "--duplicates"}).output,
        "GROUP  DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
        "    1     12" +
            fields + "    1     13" + fields);
}

// The sizes of the writes to standard output that strace logged.
std::vector<std::size_t> WriteSizes(const std::string& log)
{
    std::vector<std::size_t> sizes;
    const std::regex write(R"(^write\(1, .*, (\d+)\) += (\d+))");
    std::size_t start = 0;
    for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        std::smatch found;
        std::string line = log.substr(start, end - start);
        if (std::regex_search(line, found, write))
            sizes.push_back(std::stoul(found[2]));
    }
    return sizes;
}

// Into a pipe no write is larger than the pipe holds, so that the reader
// reads one while the next is made; into a file the blocks are large. The
// answer is the same, whole blocks and the rows cut between them.
TEST_F(FindEscapesTest, IntoAPipeInPiecesThePipeHoldsIntoAFileInLargeBlocks)
{
    if (!Exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed (Debian package strace)";
    std::string big;
    while (big.size() < 2 * 1024 * 1024)
        big += AwkwardCatalogue;
    WriteBytes(catalogue, big);
    const std::string log = directory / "strace.log";
    auto traced = [&](const std::string& format, const std::string& output_path, int pipe_size = 0) {
        ProcessOptions options;
        options.arguments = {"/usr/bin/strace", "-qq", "-s", "0", "-e", "trace=write,fcntl", "-o", log,
            MIRVEL_FIND_EXECUTABLE, "-c", catalogue, "--format", format};
        // The leak checker cannot work under strace.
        options.environment = {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
        options.output_path = output_path;
        options.output_pipe_size = pipe_size;
        ProcessResult result = RunProgram(options);
        EXPECT_EQ(result.exit_status, 0) << result.errors;
        return result;
    };
    const std::string file = directory / "answer.txt";
    for (const std::string format : {"table", "csv", "jsonl"}) {
        ProcessResult piped = traced(format, "");
        std::string piped_log = ReadBytes(log);
        // What the pipe holds: as asked, or as grown.
        std::smatch asked, grown;
        ASSERT_TRUE(std::regex_search(piped_log, asked, std::regex(R"(fcntl\(1, F_GETPIPE_SZ\) += (\d+))")))
            << piped_log.substr(0, 2000);
        const bool grew = std::regex_search(piped_log, grown, std::regex(R"(fcntl\(1, F_SETPIPE_SZ, \d+\) += (\d+))"));
        const std::size_t pipe_size = std::stoul(grew ? grown[1] : asked[1]);
        std::vector<std::size_t> piped_writes = WriteSizes(piped_log);
        ASSERT_GT(piped_writes.size(), 4u) << format;
        for (std::size_t size : piped_writes)
            EXPECT_LE(size, pipe_size) << format;

        // A pipe made smaller than usual gets writes no larger than it, and
        // the same answer.
        for (int small : {4096, 16384}) {
            ProcessResult small_piped = traced(format, "", small);
            std::vector<std::size_t> small_writes = WriteSizes(ReadBytes(log));
            ASSERT_GT(small_writes.size(), 4u) << format;
            for (std::size_t size : small_writes)
                EXPECT_LE(size, static_cast<std::size_t>(small)) << format << ", a pipe of " << small;
            EXPECT_EQ(small_piped.output, piped.output) << format << ", a pipe of " << small;
        }

        traced(format, file);
        std::vector<std::size_t> file_writes = WriteSizes(ReadBytes(log));
        ASSERT_GT(file_writes.size(), 1u) << format;
        for (std::size_t i = 0; i + 1 < file_writes.size(); ++i)
            EXPECT_EQ(file_writes[i], std::size_t {1} << 18) << format << ", write " << i;
        EXPECT_EQ(ReadBytes(file), piped.output) << format;
    }
}

} // namespace

} // namespace mirvel
