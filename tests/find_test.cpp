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

namespace {

using namespace test_support;

ProcessResult RunFind(const std::vector<std::string>& arguments, const std::string& input = "")
{
    return RunMirvelFind(arguments, input);
}

std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class FindTest : public CatalogueRunTest {
protected:
    void SetUp() override
    {
        CatalogueRunTest::SetUp();
        if (IsSkipped())
            return;
        // Run 1: the example disk as disk 12. Run 2: disk 12 again, one
        // message gone and one new. Run 3: the example disk as disk 13.
        std::string changed = directory / "changed";
        std::filesystem::copy(MIRVEL_EXAMPLES_DIRECTORY, changed);
        unlink((changed + "/MSG0816.TXT").c_str());
        WriteBytes(changed + "/NEU.TXT",
            "QQ1ABC @QQ0XYZ   de:QQ9ZZ  24.12.04 18:00z  #4712 AMSAT  2345 Bytes\r\n"
            "Gr\x81\xE1"
            "e f\x81r AO-13\r\n");
        ASSERT_EQ(RunWith("12\n", {"/S" MIRVEL_EXAMPLES_DIRECTORY, "/D" + catalogue}).exit_status, 0);
        ASSERT_EQ(RunWith("12\n", {"/S" + changed, "/D" + catalogue}).exit_status, 0);
        ASSERT_EQ(RunWith("13\n", {"/S" MIRVEL_EXAMPLES_DIRECTORY, "/D" + catalogue}).exit_status, 0);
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
        std::size_t at = before.find(text, from);
        return static_cast<std::size_t>(std::count(before.begin(), before.begin() + static_cast<long>(at), '\n')) + 1;
    }

    std::string before;
    unsigned mode = 0;
};

TEST_F(FindTest, AnswersWhichDiskHoldsAText)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string output; // or, when empty, count lines
        std::size_t lines;
    } cases[] = {
        {"the message from QQ2CD to QQ1ABC about AO-13",
            {"--from", "qq2cd", "--to", "QQ1ABC", "AO-13", "--format", "tsv"}, 0, "", 4},
        {"a message gone from the disk's last run", {"--from", "QQ7MN", "--latest", "--disk", "12"}, 1, "", 0},
        {"the same without --latest: the old run still holds it", {"--from", "QQ7MN", "--disk", "12", "--count"}, 0,
            "1\n", 1},
        {"on disk 12's first run and on disk 13", {"--from", "QQ7MN", "--count"}, 0, "2\n", 1},
        {"umlauts typed in UTF-8, either case", {"für", "--count"}, 0, "1\n", 1},
        {"umlauts upper-cased", {"FÜR", "--subject", "grüße", "--count"}, 0, "1\n", 1},
        {"every entry about AO-13", {"ao-13", "--count"}, 0, "10\n", 1},
        {"wildcards on a whole field", {"--from", "QQ*", "--kind", "mail", "--latest", "--count"}, 0, "4\n", 1},
        {"a route", {"--route", "qq0xyz", "--disk", "13", "--count"}, 0, "2\n", 1},
        {"a disk range and a kind", {"--disk", "12-13", "--kind", "cluster", "--count"}, 0, "3\n", 1},
        {"a name", {"--name", "jas*.txt", "--count"}, 0, "3\n", 1},
        {"dates", {"--since", "1993-08-07", "--until", "07.08.93", "--count"}, 0, "2\n", 1},
        {"disks, counted", {"--disks", "--count"}, 0, "2\n", 1},
        {"what is kept twice, counted", {"--duplicates", "--latest", "--count"}, 0, "6\n", 1},
        {"nothing", {"no-such-word"}, 1, "", 0},
        {"a character code page 437 lacks", {"f€r"}, 2, "", 0},
        {"a bad date", {"--since", "yesterday"}, 2, "", 0},
        {"an unknown option", {"--colour"}, 2, "", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-c", catalogue};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = RunFind(arguments);
        EXPECT_EQ(result.exit_status, c.status) << c.name << ": " << result.errors;
        if (!c.output.empty())
            EXPECT_EQ(result.output, c.output) << c.name;
        else if (c.status != 2)
            EXPECT_EQ(LineCount(result.output), c.lines) << c.name << ":\n" << result.output;
        if (c.status == 2)
            EXPECT_EQ(LineCount(result.errors), 1u) << c.name << ": one line naming the reason: " << result.errors;
    }
}

TEST_F(FindTest, FieldsRunsAndLines)
{
    ProcessResult result = RunFind({"-c", catalogue, "--from", "QQ2CD", "--format", "tsv", "--latest", "--disk", "12"});
    ASSERT_EQ(result.exit_status, 0);
    // Run 2 is disk 12's last: the second occurrence.
    std::size_t line = LineOf("0012 MSG0815.TXT", before.find("0012 MSG0815.TXT") + 1);
    EXPECT_EQ(result.output,
        "disk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n"
        "12\tMSG0815.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten AO-13 fuer August\t"
        "2004-03-07\t" +
            std::to_string(line) + "\n");

    ProcessResult disks = RunFind({"-c", catalogue, "--disks", "--format", "tsv"});
    EXPECT_EQ(disks.output,
        "disk\truns\tentries\trun_date\tmail\tjas\tcluster\n"
        "12\t2\t4\t2004-03-07\t2\t1\t1\n"
        "13\t1\t4\t2004-03-07\t2\t1\t1\n");
    // Kept twice: what disk 12's last run and disk 13 both hold.
    ProcessResult twice = RunFind({"-c", catalogue, "--duplicates", "--latest", "--format", "tsv"});
    EXPECT_EQ(twice.exit_status, 0);
    EXPECT_EQ(LineCount(twice.output), 1u + 6u) << twice.output;

    // The JAS listing's year is the year of the run.
    ProcessResult jas = RunFind({"-c", catalogue, "--kind", "jas", "--disk", "13", "--format", "jsonl"});
    EXPECT_NE(jas.output.find("\"date\":\"2004-08-05\""), std::string::npos) << jas.output;
    // Standard input as the catalogue, and a pipe named as one: both read
    // twice where the question needs it.
    for (const char* piped : {"-", "/dev/stdin"}) {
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
    bool have_sqlite = access("/usr/bin/sqlite3", X_OK) == 0;
    if (have_sqlite) {
        ProcessOptions query;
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
    const std::string entry = "0001 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS";
    const std::string longest = entry + std::string(64 * 1024 - entry.size(), 'y');
    const struct {
        const char* name;
        std::string bytes;
        int status;
        std::string output;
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
        chmod(path.c_str(), 0444);
        ProcessResult result = RunFind({"-c", path, "--format", "tsv"});
        EXPECT_EQ(result.exit_status, c.status) << c.name;
        std::string subjects;
        std::istringstream lines(result.output);
        std::string line;
        std::getline(lines, line); // the header
        while (std::getline(lines, line)) {
            std::size_t end = line.rfind('\t', line.rfind('\t') - 1);
            std::size_t start = line.rfind('\t', end - 1) + 1;
            subjects += line.substr(start, end - start) + "\n";
        }
        EXPECT_EQ(subjects, c.output) << c.name;
        if (c.errors.empty())
            EXPECT_EQ(result.errors, "") << c.name;
        else
            EXPECT_NE(result.errors.find(c.errors), std::string::npos) << c.name << ": " << result.errors;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
        EXPECT_EQ(PermissionBits(path), 0444u) << c.name;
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

TEST(FindOptions, HelpAndVersion)
{
    ProcessResult help = RunFind({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.output.find("--latest"), std::string::npos);
    // The values are named for what they are, and no option line is
    // cluttered with what it excludes.
    for (const char* value : {"-c,--catalogue FILE", "--from CALL", "--route CALL", "--subject TEXT", "--disk N[-M]",
             "--name PATTERN", "--since DATE", "--color[=WHEN]", "WORD"})
        EXPECT_NE(help.output.find(value), std::string::npos) << value << " in:\n" << help.output;
    EXPECT_EQ(help.output.find("Excludes"), std::string::npos) << help.output;
    ProcessResult version = RunFind({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.output, "mirvel-find 1.0.0\n");
    // Output that cannot be written is an error, these two included.
    for (const char* option : {"--help", "--version"}) {
        ProcessOptions full;
        full.arguments = {MIRVEL_FIND_EXECUTABLE, option};
        full.output_path = "/dev/full";
        ProcessResult result = RunProgram(full);
        EXPECT_EQ(result.exit_status, 2) << option;
        EXPECT_NE(result.errors.find("cannot write the output"), std::string::npos) << option << ": " << result.errors;
    }
}

TEST(FindOptions, BadValuesAreErrorsNamingTheOptionAndTheValue)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    WriteBytes(
        catalogue, "0012 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSeins\r\n----- Do 05.08.93 -----\r\n");
    const struct {
        std::vector<std::string> arguments;
        std::string named; // what the message must say
    } cases[] = {
        {{"--disk", "70000"}, "--disk '70000'"},
        {{"--disk", "65536"}, "--disk '65536'"},
        {{"--disk", "5-3"}, "--disk '5-3'"},
        {{"--disk", "5-"}, "--disk '5-'"},
        {{"--disk", ""}, "--disk '': an empty value"},
        {{"--since", ""}, "--since '': an empty value"},
        {{"--until", ""}, "--until '': an empty value"},
        {{"--from", ""}, "--from '': an empty value"},
        {{"--to", ""}, "--to '': an empty value"},
        {{"--route", ""}, "--route '': an empty value"},
        {{"--name", ""}, "--name '': an empty value"},
        {{"--subject", ""}, "--subject '': an empty value"},
        {{""}, "WORD '': an empty value"},
        {{"--since", "31.02.93"}, "--since '31.02.93'"},
        {{"--until", "2026-02-30"}, "--until '2026-02-30'"},
        {{"--since", "1993-8-6"}, "--since '1993-8-6'"},
        {{"--since", "yesterday"}, "--since 'yesterday'"},
        {{"--kind", "letter"}, "--kind"},
        {{"--kind", ""}, "--kind '': an empty value"},
        {{"--format", "xml"}, "--format 'xml': not one of csv, jsonl, table, tsv"},
        {{"--format", ""}, "--format '': an empty value"},
        {{"--color=sometimes"}, "--color 'sometimes'"},
        {{"--color="}, "--color '': an empty value"},
        // CLI11 alone would take the next argument as the value.
        {{"--from=", "QQ1ABC"}, "--from '': an empty value"},
        {{"--subject=", "eins"}, "--subject '': an empty value"},
        {{"--from", "Q\xFF"}, "--from 'Q\\xFF': not UTF-8 (the byte \\xFF)"},
        {{"--subject=a\xC3"}, "--subject 'a\\xC3': not UTF-8"},
        {{"f\xE9r"}, "WORD 'f\\xE9r': not UTF-8"},
        {{"--latest", "f\xE9r"}, "WORD 'f\\xE9r': not UTF-8"},
        {{"f€r"}, "WORD 'f€r': '€' has no code page 437 character"},
        {{"--disks", "--duplicates"}, "--disks and --duplicates"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-c", catalogue};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = RunFind(arguments);
        EXPECT_EQ(result.exit_status, 2) << c.named << ": " << result.output;
        EXPECT_EQ(LineCount(result.errors), 1u) << c.named << ": " << result.errors;
        EXPECT_NE(result.errors.find(c.named), std::string::npos) << result.errors;
        // No byte that is not UTF-8 reaches standard error raw.
        for (const char* raw : {"\xFF", "\xE9", "a\xC3\n", "a\xC3'"})
            EXPECT_EQ(result.errors.find(raw), std::string::npos) << c.named << ": " << result.errors;
        EXPECT_EQ(result.output, "") << c.named;
    }
    // A bad value is named even where the default catalogue has no drive.
    ProcessResult without_drive = RunFind({"--disk", "5-3"});
    EXPECT_EQ(without_drive.exit_status, 2);
    EXPECT_NE(without_drive.errors.find("--disk '5-3'"), std::string::npos) << without_drive.errors;
    ProcessResult empty_catalogue = RunFind({"-c", ""});
    EXPECT_EQ(empty_catalogue.exit_status, 2);
    EXPECT_NE(empty_catalogue.errors.find("-c '': an empty value"), std::string::npos) << empty_catalogue.errors;
}

TEST(FindOptions, TheCatalogueAsMirvelsSlashDTakesIt)
{
    TemporaryDirectory directory;
    mkdir((directory / "dos").c_str(), 0755);
    mkdir((directory / "dos/kat").c_str(), 0755);
    const std::string bytes =
        "0012 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSeins\r\n----- Do 05.08.93 -----\r\n";
    WriteBytes(directory / "dos/afu", bytes);
    WriteBytes(directory / "dos/kat/afu.txt", bytes);
    const std::string drive = "MIRVEL_DRIVE_D=" + directory / "dos";
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
    } cases[] = {
        {{"-c", "d:\\afu"}, {drive}, 0},
        {{"-c", "D:\\afu"}, {drive}, 0},
        {{"-c", "d:afu"}, {drive}, 0},
        {{"-c", "d:\\kat\\afu.txt"}, {drive}, 0},
        {{"-c", directory / "dos\\kat\\afu.txt"}, {}, 0},
        {{}, {drive}, 0},
        {{"-c", "e:\\afu"}, {drive}, 2},
        {{"-c", "d:\\afu"}, {}, 2},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.arguments = {MIRVEL_FIND_EXECUTABLE, "--count"};
        options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
        options.environment = c.environment;
        ProcessResult result = RunProgram(options);
        std::string context = c.arguments.empty() ? "the default" : c.arguments.back();
        EXPECT_EQ(result.exit_status, c.status) << context << ": " << result.errors;
        if (c.status == 0)
            EXPECT_EQ(result.output, "1\n") << context;
        else
            EXPECT_NE(result.errors.find("MIRVEL_DRIVE_"), std::string::npos) << context << ": " << result.errors;
    }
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
        std::getline(rows, row);
        while (std::getline(rows, row)) {
            if (!lines.empty())
                lines += ' ';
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
        options.arguments = {"/bin/sh", "-c",
            "head -c 268435456 /dev/zero | /usr/bin/time -f '%M' \"$0\" -c - \"$1\" 2>&1 >/dev/null | tail -n 1",
            MIRVEL_FIND_EXECUTABLE, mode};
        ProcessResult result = RunProgram(options);
        EXPECT_EQ(result.exit_status, 0) << result.errors;
        long peak_kib = std::atol(result.output.c_str());
        EXPECT_GT(peak_kib, 0) << result.output;
        EXPECT_LT(peak_kib, 128 * 1024) << mode << ": peak RSS in KiB";
    }
}

TEST(FindCatalogues, ACatalogueCutShortWhileItIsReadIsAnErrorNotACrash)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    std::string errors = directory / "errors.txt";
    std::string entries;
    for (int i = 0; i < 40000; ++i)
        entries += "0012 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSeine Zeile des Katalogs\r\n";
    WriteBytes(catalogue, entries + "----- Do 05.08.93 -----\r\n");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        int error_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(error_file, STDERR_FILENO);
        close(output[0]);
        ExecProgram({MIRVEL_FIND_EXECUTABLE, "-c", catalogue});
    }
    close(output[1]);
    // Output in the pipe means the program waits to write more, in the
    // middle of the part of the catalogue it has in memory: cut it now.
    pollfd readable = {output[0], POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 20000), 1);
    ASSERT_EQ(truncate(catalogue.c_str(), 0), 0);
    char block[65536];
    while (read(output[0], block, sizeof block) > 0) { }
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(ReadBytes(errors).find(catalogue + ": cut short while it was read"), std::string::npos)
        << ReadBytes(errors);
}

} // namespace
