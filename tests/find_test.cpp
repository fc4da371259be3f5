// mirvel-find end to end: mirvel catalogues the example disk (and a changed
// copy of it as the same disk), and mirvel-find answers questions about that
// catalogue. The answers are worked out by hand from the example files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

// Runs the real programs as child processes and compares exit status, standard output and standard
// error with fixed answers. The FindTest cases share a catalogue that SetUp builds afresh through
// three mirvel runs, and TearDown checks that no query altered it. The other tests write their own
// small catalogues into a temporary directory, to reach damaged bytes, exact column positions,
// huge input and a file that shrinks during reading. Most queries ask for TSV, from which
// TsvColumns picks the columns a test cares about. Exit status 0 means something matched, 1 that
// nothing did, and 2 that the question or the catalogue could not be read.
ProcessResult RunFind(const std::vector<std::string>& arguments, const std::string& input = "")
{
    return RunMirvelFind(arguments, input);
}

std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Run order matters to the tests: answers come in catalogue order, and "latest" means the last run
// of each disk, so run 2 hides run 1 while run 3 stands alone for disk 13.
class FindTest : public CatalogueRunTest {
protected:
    void SetUp() override
    {
        CatalogueRunTest::SetUp();
        // A skip in the base class's SetUp returns from that function only, so it has to be asked
        // for here before any program is run.
        if (IsSkipped())
            return;
        // Run 1: the example disk as disk 12. Run 2: disk 12 again, one
        // message gone and one new. Run 3: the example disk as disk 13.
        std::string changed = directory / "changed";
        std::filesystem::copy(MIRVEL_EXAMPLES_DIRECTORY, changed);
        unlink((changed + "/MSG0816.TXT").c_str());
        // The literal is split after \xE1 because the "e" that follows is a hexadecimal digit and
        // would be read as part of the escape. In code page 437, 0x81 is ü and 0xE1 is ß, so the
        // subject reads "Grüße für AO-13".
        WriteBytes(changed + "/NEU.TXT",
            "QQ1ABC @QQ0XYZ   de:QQ9ZZ  24.12.04 18:00z  #4712 AMSAT  2345 Bytes\r\n"
            "Gr\x81\xE1"
            "e f\x81r AO-13\r\n");
        ASSERT_EQ(RunWith("12\n", {"/S" MIRVEL_EXAMPLES_DIRECTORY, "/D" + catalogue}).exit_status, 0);
        ASSERT_EQ(RunWith("12\n", {"/S" + changed, "/D" + catalogue}).exit_status, 0);
        ASSERT_EQ(RunWith("13\n", {"/S" MIRVEL_EXAMPLES_DIRECTORY, "/D" + catalogue}).exit_status, 0);
        // Taken after the third run, since TearDown compares against this state.
        before = Catalogue();
        mode = PermissionBits(catalogue);
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        // Only ever read: the catalogue's bytes and mode stay as they were.
        EXPECT_EQ(Catalogue(), before);
        EXPECT_EQ(PermissionBits(catalogue), mode);
    }

    // The number of the catalogue line that holds text, from 1.
    std::size_t LineOf(const std::string& text, std::size_t from = 0)
    {
        // The text must occur at or after from: a failed find gives npos, which is no valid
        // distance into the string. The line number is the count of line feeds before the match,
        // plus one.
        std::size_t at = before.find(text, from);
        return static_cast<std::size_t>(std::count(before.begin(), before.begin() + static_cast<long>(at), '\n')) + 1;
    }

    // The whole catalogue as bytes. Besides the check in TearDown, LineOf searches it and
    // FieldsRunsAndLines feeds it to mirvel-find as standard input.
    std::string before;
    unsigned mode = 0;
};

TEST_F(FindTest, AnswersWhichDiskHoldsAText)
{
    // Runs 1 and 2 hold disk 12, run 3 disk 13; run 2 lacks MSG0816.TXT
    // and holds NEU.TXT, the one entry with umlauts.
    const struct {
        // Both date bounds are inclusive and take either notation: from 1993-08-07 until 07.08.93
        // is a single day, which leaves out MSG0815.TXT of the day before. The "ao-13" row adds up
        // as three entries from run 1, four from run 2 with NEU.TXT, and three from run 3.
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string rows; // the disk and name of each entry shown, in order
    } cases[] = {
        {"the message from QQ2CD to QQ1ABC about AO-13", {"--from", "qq2cd", "--to", "QQ1ABC", "AO-13"}, 0,
            "12 MSG0815.TXT\n12 MSG0815.TXT\n13 MSG0815.TXT\n"},
        {"a message gone from the disk's last run", {"--from", "QQ7MN", "--latest", "--disk", "12"}, 1, ""},
        {"the same without --latest: the old run still holds it", {"--from", "QQ7MN", "--disk", "12"}, 0,
            "12 MSG0816.TXT\n"},
        {"on disk 12's first run and on disk 13", {"--from", "QQ7MN"}, 0, "12 MSG0816.TXT\n13 MSG0816.TXT\n"},
        {"umlauts typed in UTF-8, either case", {"für"}, 0, "12 NEU.TXT\n"},
        {"umlauts upper-cased", {"FÜR", "--subject", "grüße"}, 0, "12 NEU.TXT\n"},
        {"every entry about AO-13", {"ao-13"}, 0,
            "12 JASLIST.TXT\n12 CLUSTER.TXT\n12 MSG0815.TXT\n"
            "12 NEU.TXT\n12 JASLIST.TXT\n12 CLUSTER.TXT\n12 MSG0815.TXT\n"
            "13 JASLIST.TXT\n13 CLUSTER.TXT\n13 MSG0815.TXT\n"},
        {"wildcards on a whole field", {"--from", "QQ*", "--kind", "mail", "--latest"}, 0,
            "12 NEU.TXT\n12 MSG0815.TXT\n13 MSG0816.TXT\n13 MSG0815.TXT\n"},
        {"a route", {"--route", "qq0xyz", "--disk", "13"}, 0, "13 MSG0816.TXT\n13 MSG0815.TXT\n"},
        {"a disk range and a kind", {"--disk", "12-13", "--kind", "cluster"}, 0,
            "12 CLUSTER.TXT\n12 CLUSTER.TXT\n13 CLUSTER.TXT\n"},
        {"a name", {"--name", "jas*.txt"}, 0, "12 JASLIST.TXT\n12 JASLIST.TXT\n13 JASLIST.TXT\n"},
        {"dates", {"--since", "1993-08-07", "--until", "07.08.93"}, 0, "12 MSG0816.TXT\n13 MSG0816.TXT\n"},
        {"nothing", {"no-such-word"}, 1, ""},
        {"a character code page 437 lacks", {"f€r"}, 2, ""},
        {"a bad date", {"--since", "yesterday"}, 2, ""},
        {"an unknown option", {"--colour"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-c", catalogue, "--format", "tsv"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = RunFind(arguments);
        EXPECT_EQ(result.exit_status, c.status) << c.name << ": " << result.errors;
        EXPECT_EQ(TsvColumns(result.output, {"disk", "name"}), c.rows) << c.name;
        // Finding nothing is an answer and not an error, so status 1 must leave standard error as
        // empty as status 0 does.
        if (c.status == 2)
            EXPECT_EQ(LineCount(result.errors), 1u) << c.name << ": one line naming the reason: " << result.errors;
        else
            EXPECT_EQ(result.errors, "") << c.name;
    }
}

TEST_F(FindTest, FieldsRunsAndLines)
{
    ProcessResult result = RunFind({"-c", catalogue, "--from", "QQ2CD", "--format", "tsv", "--latest", "--disk", "12"});
    ASSERT_EQ(result.exit_status, 0);
    // Run 2 is disk 12's last: the second occurrence.
    std::size_t line = LineOf("0012 MSG0815.TXT", before.find("0012 MSG0815.TXT") + 1);
    // The whole output is compared, which pins the header, the column order and the ISO form of
    // both dates. The line number comes from LineOf, whose search starts one byte past the first
    // occurrence and so finds the entry of run 2.
    EXPECT_EQ(result.output,
        "disk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n"
        "12\tMSG0815.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten AO-13 fuer August\t"
        "2004-03-07\t" +
            std::to_string(line) + "\n");

    // Disk 12 has two runs of four entries each, yet shows 4 and not 8: entries and kinds are
    // those of one run, and 2 mail, 1 jas and 1 cluster add up to 4.
    ProcessResult disks = RunFind({"-c", catalogue, "--disks", "--format", "tsv"});
    EXPECT_EQ(disks.output,
        "disk\truns\tentries\trun_date\tmail\tjas\tcluster\n"
        "12\t2\t4\t2004-03-07\t2\t1\t1\n"
        "13\t1\t4\t2004-03-07\t2\t1\t1\n");
    EXPECT_EQ(RunFind({"-c", catalogue, "--disks", "--count"}).output, "2\n");
    // Kept twice: what disk 12's last run and disk 13 both hold.
    ProcessResult twice = RunFind({"-c", catalogue, "--duplicates", "--latest", "--format", "tsv"});
    EXPECT_EQ(twice.exit_status, 0);
    // MSG0816.TXT and NEU.TXT form no group: with --latest the first is left on disk 13 only and
    // the second on disk 12 only.
    EXPECT_EQ(TsvColumns(twice.output, {"group", "disk", "name"}),
        "1 12 JASLIST.TXT\n1 13 JASLIST.TXT\n2 12 CLUSTER.TXT\n2 13 CLUSTER.TXT\n3 12 MSG0815.TXT\n3 13 MSG0815.TXT\n");
    // The count is of entries, not of groups: three groups of two give 6.
    EXPECT_EQ(RunFind({"-c", catalogue, "--duplicates", "--latest", "--count"}).output, "6\n");

    // The JAS listing's year is the year of the run.
    ProcessResult jas = RunFind({"-c", catalogue, "--kind", "jas", "--disk", "13", "--format", "jsonl"});
    EXPECT_NE(jas.output.find("\"date\":\"2004-08-05\""), std::string::npos) << jas.output;
    // Standard input as the catalogue, and a pipe named as one: both read
    // twice where the question needs it.
    for (const char* piped : {"-", "/dev/stdin"}) {
        // A pipe cannot be rewound, yet whether a run is its disk's last is known only once the
        // later runs have been seen. The 7 is four entries about AO-13 from run 2 and three from
        // run 3.
        EXPECT_EQ(RunFind({"-c", piped, "ao-13", "--count", "--latest"}, before).output, "7\n") << piped;
        EXPECT_EQ(RunFind({"-c", piped, "--duplicates", "--latest", "--count"}, before).output, "6\n") << piped;
    }
}

TEST_F(FindTest, CsvAndJsonLinesReadBackByRealParsers)
{
    std::string csv = directory / "entries.csv";
    ProcessOptions options;
    options.arguments = {MIRVEL_FIND_EXECUTABLE, "-c", catalogue, "--format", "csv"};
    options.output_path = csv;
    ASSERT_EQ(RunProgram(options).exit_status, 0);
    // Remembered instead of skipping at once, so that the JSON Lines half still runs without
    // sqlite3; the skip is reported at the very end.
    bool have_sqlite = access("/usr/bin/sqlite3", X_OK) == 0;
    if (have_sqlite) {
        ProcessOptions query;
        // Importing into a table that does not exist yet makes sqlite3 take the CSV's first row as
        // column names, so the query tests the header too. "from" needs its quotes because it is
        // an SQL keyword. The total of 12 is three runs of four entries.
        query.arguments = {"/usr/bin/sqlite3", ":memory:", ".import --csv " + csv + " entries",
            "select disk, name, subject from entries where kind = 'mail' and \"from\" = 'QQ9ZZ';",
            "select count(*) from entries;"};
        ProcessResult read_back = RunProgram(query);
        EXPECT_EQ(read_back.exit_status, 0) << read_back.errors;
        EXPECT_EQ(read_back.output, "12|NEU.TXT|Grüße für AO-13\n12\n");
    }
    std::string jsonl = directory / "entries.jsonl";
    options.arguments = {MIRVEL_FIND_EXECUTABLE, "-c", catalogue, "--format", "jsonl"};
    options.output_path = jsonl;
    ASSERT_EQ(RunProgram(options).exit_status, 0);
    ProcessOptions python;
    // A failed assert ends Python with a non-zero status, so the check of exit_status below covers
    // the number types of disk and line as well.
    python.arguments = {"/usr/bin/python3", "-c",
        "import json,sys\n"
        "rows=[json.loads(l) for l in open(sys.argv[1], encoding='utf-8')]\n"
        "assert all(isinstance(r['disk'], int) and isinstance(r['line'], int) for r in rows)\n"
        "print(len(rows), sorted({r['kind'] for r in rows}), [r['subject'] for r in rows if r['from']=='QQ9ZZ'][0])\n",
        jsonl};
    ProcessResult parsed = RunProgram(python);
    EXPECT_EQ(parsed.exit_status, 0) << parsed.errors;
    EXPECT_EQ(parsed.output, "12 ['cluster', 'jas', 'mail'] Grüße für AO-13\n");
    if (!have_sqlite)
        GTEST_SKIP() << "the CSV is not read back: sqlite3 is not installed (Debian package sqlite3)";
}

TEST(FindCatalogues, FindHoldsAgainstBadCatalogues)
{
    TemporaryDirectory directory;
    // Ends exactly where the info column ends, so whatever a case appends becomes the subject, the
    // one column compared below.
    const std::string entry = "0001 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS";
    // Filled up with "y" to exactly 64 KiB, not counting a line end.
    const std::string longest = entry + std::string(64 * 1024 - entry.size(), 'y');
    const struct {
        const char* name;
        // Bytes holding NULs are given with their length, as a plain literal would stop at the
        // first one. The garbage case counts 16, one more than its written bytes, and so takes in
        // the literal's closing NUL: that lone byte after the last line feed is the third line of
        // the message.
        std::string bytes;
        int status;
        std::string output;
        // Part of the expected message; when empty, standard error must be empty too.
        std::string errors;
    } cases[] = {
        {"an empty file", "", 1, "", ""},
        {"binary garbage",
            std::string("\x7F"
                        "ELF\x02\x01\x01\0\0\0\r\n\xFF\xFE\n",
                16),
            1, "", "3 lines are neither an entry nor a closing line (the first is line 1)"},
        {"NUL bytes in an entry", entry + std::string("a\0b", 3) + "\r\n", 0, "a b\n", ""},
        {"an escape sequence in an entry", entry + "\x1B[2J\x07\r\n", 0, "←[2J•\n", ""},
        {"a 10 MB line", std::string(10 << 20, 'x') + "\r\n" + entry + "ok\r\n", 0, "ok\n",
            "1 line is neither an entry nor a closing line (the first is line 1)"},
        {"LF alone, a final Ctrl-Z and no last line end", entry + "lf\n" + entry + "end\x1A", 0, "lf\nend\n", ""},
        {"a Ctrl-Z and bytes after it: nothing from the Ctrl-Z on is read",
            entry + "eins\r\n\x1A\x1A garbage\r\nmore garbage", 0, "eins\n", ""},
        {"CR CR LF line ends keep their closing lines",
            entry + "eins\r\r\n----- Do 05.08.93 -----\r\r\n" + entry + "zwei\r\r\n", 0, "eins\nzwei\n", ""},
        {"a catalogue of NUL bytes", std::string(200000, '\0'), 1, "",
            "1 line is neither an entry nor a closing line (the first is line 1)"},
        // 64 KiB is the longest line: its line end, however many CRs, does
        // not make it longer.
        {"a line of 64 KiB with CRs at the text's end", longest + "\r\r", 0, longest.substr(entry.size()) + "\n", ""},
        {"a line of 64 KiB and one byte", longest + "z\r\n", 1, "",
            "1 line is neither an entry nor a closing line (the first is line 1)"},
    };
    for (const auto& c : cases) {
        std::string path = directory / "bad.txt";
        WriteBytes(path, c.bytes);
        // Reading must need no write permission; the bytes and the mode are compared again after
        // the run.
        chmod(path.c_str(), 0444);
        ProcessResult result = RunFind({"-c", path, "--format", "tsv"});
        EXPECT_EQ(result.exit_status, c.status) << c.name;
        EXPECT_EQ(TsvColumns(result.output, {"subject"}), c.output) << c.name;
        if (c.errors.empty())
            EXPECT_EQ(result.errors, "") << c.name;
        else
            EXPECT_NE(result.errors.find(c.errors), std::string::npos) << c.name << ": " << result.errors;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
        EXPECT_EQ(PermissionBits(path), 0444u) << c.name;
        // The next case writes to the same path, and a file of mode 0444 refuses an ordinary
        // user's opening it for writing.
        unlink(path.c_str());
    }
    // From a pipe, which comes in blocks, the same.
    for (const char* end : {"\r\n", "\r\r\n", "\r\r\r\r"})
        EXPECT_EQ(RunFind({"-c", "-", "--count"}, entry + "\r\n" + longest + end).output, "2\n") << end;
    // A catalogue that is missing, a directory, or unreadable.
    std::string unreadable = directory / "locked.txt";
    WriteBytes(unreadable, entry + "\r\n");
    chmod(unreadable.c_str(), 0);
    const struct {
        std::string path;
        std::string reason;
        // Set where the refusal rests on permission bits, which do not stop root.
        bool as_user;
    } failures[] = {
        {directory / "missing.txt", "missing.txt: No such file or directory", false},
        {directory.path.string(), ": Is a directory", false},
        {unreadable, "locked.txt: Permission denied", true},
    };
    for (const auto& f : failures) {
        std::vector<std::string> arguments = {MIRVEL_FIND_EXECUTABLE, "-c", f.path};
        if (f.as_user && geteuid() == 0) {
            // Root reads anything: the refusal is only real for another user.
            if (!UnprivilegedUserMissing().empty()) {
                std::cerr << "unreadable catalogue not tried: " << UnprivilegedUserMissing() << "\n";
                continue;
            }
            // The other user must be able to pass through the temporary directory; otherwise the
            // refusal would come from the directory and not from the file's own mode.
            chmod(directory.path.c_str(), 0755);
            arguments = AsUnprivilegedUser(arguments);
        }
        ProcessOptions options;
        options.arguments = arguments;
        ProcessResult result = RunProgram(options);
        EXPECT_EQ(result.exit_status, 2) << f.path;
        EXPECT_NE(result.errors.find(f.reason), std::string::npos) << result.errors;
    }
    EXPECT_EQ(PermissionBits(unreadable), 0u);
    // Without -c, the default that mirvel uses; without MIRVEL_DRIVE_D it says so.
    ProcessResult no_drive = RunFind({});
    EXPECT_EQ(no_drive.exit_status, 2);
    EXPECT_NE(no_drive.errors.find("MIRVEL_DRIVE_D"), std::string::npos);
}

TEST(FindQueries, FieldsMatchAsTheyAreRead)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    WriteBytes(catalogue,
        "0012 A*B.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSeins\r\n"                 // line 1
        "0012 **X          QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSzwei\r\n"                 // 2
        "0012 A?C          QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSdrei\r\n"                 // 3
        "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.04  <JAS> Kepler\r\n"               // 4
        "0012 CLUSTER.TXT                    Cluster                 AO-13\r\n"               // 5
        "0012 KURZ.TXT     QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 Bahndaten AO-13 fuer August\r\n" // 6
        "0012 NODATE.TXT   QQ1ABC   QQ0XYZ   QQ2CD  29.02.93 711 AMSvier\r\n"                 // 7
        "----- Do 05.08.93 -----\r\n");
    const struct {
        std::vector<std::string> arguments;
        std::string lines; // the matching entries' line numbers
    } cases[] = {
        // Every character of a name is literal; only the pattern's own "*" and "?" are wildcards.
        {{"--name", "A*.TXT"}, "1"},
        {{"--name", "*X"}, "2"},
        {{"--name", "A?C"}, "3"},
        {{"--name", "A*"}, "1 3"},
        {{"--name", "??X"}, "2"},
        {{"--name", "*"}, "1 2 3 4 5 6 7"},
        // A field the kind lacks never matches, not even "*".
        {{"--route", "*"}, "1 2 3 6 7"},
        {{"--from", "*"}, "1 2 3 4 6 7"},
        {{"--to", "*"}, "1 2 3 4 6 7"},
        {{"--kind", "JAS"}, "4"},
        {{"--kind", "Cluster"}, "5"},
        // A short header moved the subject into the info columns.
        {{"--subject", "Bahndaten"}, "6"},
        {{"--subject", "bahndaten ao-13"}, "6"},
        {{"--subject", "AMS"}, "1 2 3 7"},
        {{"--subject", "QQ2CD"}, ""},
        // A day that does not exist is no date.
        {{"--since", "1993-01-01"}, "1 2 3 4 6"},
        {{"--until", "01.03.93"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-c", catalogue, "--format", "tsv"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = RunFind(arguments);
        std::string lines;
        std::istringstream rows(result.output);
        std::string row;
        // Drops the header row.
        std::getline(rows, row);
        while (std::getline(rows, row)) {
            if (!lines.empty())
                lines += ' ';
            // The line number is the last column, so it is what follows the last tab.
            lines += row.substr(row.rfind('\t') + 1);
        }
        EXPECT_EQ(lines, c.lines) << c.arguments[0] << " " << c.arguments.back() << ": " << result.errors;
        EXPECT_EQ(result.exit_status, c.lines.empty() ? 1 : 0) << c.arguments.back();
    }
}

TEST(FindCatalogues, ZeroBytesWithoutEndKeepMemoryFlat)
{
    if (access("/usr/bin/time", X_OK) != 0)
        GTEST_SKIP() << "GNU time is not installed (Debian package time)";
    if (std::string hidden = EmulatorHides("GNU time's peak memory"); !hidden.empty())
        GTEST_SKIP() << hidden;
    // 256 MiB of NUL bytes from a pipe: one line, of which only the first
    // bytes are kept, whether read once or kept for a second pass.
    for (const char* mode : {"--count", "--latest"}) {
        ProcessOptions options;
        // The program and its option reach the script as $0 and $1, which spares quoting the path
        // inside it. The order of the redirections matters: standard error goes to the pipe first,
        // and only then is standard output thrown away. GNU time writes its figure after the
        // program's own messages, so tail keeps just that.
        options.arguments = {"/bin/sh", "-c",
            "head -c 268435456 /dev/zero | /usr/bin/time -f '%M' \"$0\" -c - \"$1\" 2>&1 >/dev/null | tail -n 1",
            MIRVEL_FIND_EXECUTABLE, mode};
        ProcessResult result = RunProgram(options);
        // This is the status of tail, the last command in the pipeline, and not that of
        // mirvel-find.
        EXPECT_EQ(result.exit_status, 0) << result.errors;
        long peak_kib = std::atol(result.output.c_str());
        // atol gives 0 for text that is no number, so a failed measurement cannot pass as a small
        // peak.
        EXPECT_GT(peak_kib, 0) << result.output;
        // The limit of 128 MiB is half the input, so holding the whole line in memory would exceed
        // it.
        EXPECT_LT(peak_kib, 128 * 1024) << mode << ": peak RSS in KiB";
    }
}

TEST(FindCatalogues, ACatalogueCutShortWhileItIsReadIsAnErrorNotACrash)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    std::string errors = directory / "errors.txt";
    std::string entries;
    // More than 3 MB in all, so that the answer is far larger than a pipe holds and the program
    // has to stop in the middle of writing.
    for (int i = 0; i < 40000; ++i)
        entries += "0012 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSeine Zeile des Katalogs\r\n";
    WriteBytes(catalogue, entries + "----- Do 05.08.93 -----\r\n");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        // Errors go to a file, since the parent reads only the output pipe and looks at the
        // message after the child has ended.
        int error_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(error_file, STDERR_FILENO);
        close(output[0]);
        ExecProgram({MIRVEL_FIND_EXECUTABLE, "-c", catalogue});
    }
    // While the parent held this write end open, the read loop below would never see the end of
    // the output.
    close(output[1]);
    // Output in the pipe means the program waits to write more, in the
    // middle of the part of the catalogue it has in memory: cut it now.
    pollfd readable = {output[0], POLLIN, 0};
    // Waits at most 20 seconds; a result of 0 would mean that no output came.
    ASSERT_EQ(poll(&readable, 1, 20000), 1);
    ASSERT_EQ(truncate(catalogue.c_str(), 0), 0);
    char block[65536];
    // Draining the pipe lets the blocked program go on and run into the shortened file.
    while (read(output[0], block, sizeof block) > 0) { }
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Touching mapped memory beyond a file's new end raises SIGBUS, which would show here as an
    // end by signal instead of an exit status.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(ReadBytes(errors).find(catalogue + ": cut short while it was read"), std::string::npos)
        << ReadBytes(errors);
}

} // namespace

} // namespace mirvel
