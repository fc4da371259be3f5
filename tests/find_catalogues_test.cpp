// mirvel-find asked of several catalogues at once: each answer names its
// catalogue, a disk is a disk of its catalogue, the counts go over all of
// them, and one that cannot be read is named while the others answer. With
// one catalogue nothing of this shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

// Fills text up to width with spaces on the right: "A.TXT" at width 12 gets seven. The text must
// not be longer than width, because the subtraction is unsigned: it would wrap to a huge count and
// the string constructor would throw.
std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// Builds one mail line as it stands in a catalogue, with recipient QQ1ABC, route QQ0XYZ and info
// "711 AMS" the same in each. Two calls that differ in disk or name but share from, date and
// subject therefore give the same message, which is what the duplicate tests rely on.
std::string Mail(const std::string& disk, const std::string& name, const std::string& from, const std::string& date,
    const std::string& subject)
{
    // The columns are held by padding, so the subject follows "711 AMS" with no space between. A
    // change to a width here moves every later column, and the expected tables below no longer
    // fit.
    return disk + " " + Padded(name, 12) + " QQ1ABC   QQ0XYZ   " + Padded(from, 7) + date + " 711 AMS" + subject +
        "\r\n";
}

// Otto catalogued disk 1 twice (the second run the latest) and disk 2 once;
// Anna her own disk 1. Otto's and Anna's disk 1 share a message, which
// Otto's disk 1 holds in both its runs.
const std::string Otto = Mail("0001", "A.TXT", "QQ2CD", "06.08.93", "AO-13 Bahndaten") +
    "0002 B.TXT        QQ1ABC   ALL      QQ1ABC 05.08.93  <JAS> Keplerdaten AO-13\r\n"
    "----- Do 05.08.93 -----\r\n" +
    Mail("0001", "A.TXT", "QQ2CD", "06.08.93", "AO-13 Bahndaten") + Mail("0001", "N.TXT", "QQ9ZZ", "08.08.93", "Neu") +
    "----- Mo 09.08.93 -----\r\n";
const std::string Anna = Mail("0001", "C.TXT", "QQ2CD", "06.08.93", "AO-13 Bahndaten") +
    "0001 CLUSTER.TXT                    Cluster                 AO-13 wieder aktiv\r\n"
    "----- Fr 06.08.93 -----\r\n";

// The catalogues in a directory of their own, named there as a user names
// them: Anna's name holds an umlaut, one glyph of two bytes.
class FindCataloguesTest : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture, so files that one test adds do not reach another.
    // The empty leer.txt is a catalogue that can be read but holds no entry, unlike a missing one,
    // which is an error.
    void SetUp() override
    {
        WriteBytes(directory / "otto.txt", Otto);
        WriteBytes(directory / AnnaName, Anna);
        WriteBytes(directory / "leer.txt", "");
    }

    // Runs mirvel-find with the arguments and gives back its exit status, output and errors. The
    // program starts inside the temporary directory, so the tests can name catalogues by bare file
    // name and expect that same name in the answers. The input is what "-c -" reads.
    ProcessResult Find(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        ProcessOptions options;
        options.arguments = {MIRVEL_FIND_EXECUTABLE};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.input = input;
        options.working_directory = directory.path.string();
        return RunProgram(options);
    }

    // Holds the catalogues of one test and is the working directory of the program under test.
    TemporaryDirectory directory;
    // The name is 15 glyphs but 16 bytes. Tables must pad by glyphs: counted in bytes, the columns
    // after it would stand one place off from those of otto.txt.
    const std::string AnnaName = "anna_j\xC3\xBCrgen.txt";
};

TEST_F(FindCataloguesTest, TheTablesWholeWithACatalogueColumn)
{
    // Rows follow the order of the -c options, then the order of lines in each catalogue. A.TXT
    // shows twice for "AO-13" since both of Otto's runs hold it. For --disks, Otto's disk 1 has 2
    // runs but 2 entries, not 3: entries are those of its last run, A.TXT and N.TXT.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {"entries", {"AO-13"},
            "CATALOGUE        DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
            "otto.txt             1  A.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  AO-13 Bahndaten\n"
            "otto.txt             2  B.TXT         jas      QQ1ABC    ALL                 1993-08-05  Keplerdaten "
            "AO-13\n"
            "otto.txt             1  A.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  AO-13 Bahndaten\n"
            "anna_j\xC3\xBCrgen.txt      1  C.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  AO-13 "
            "Bahndaten\n"
            "anna_j\xC3\xBCrgen.txt      1  CLUSTER.TXT   cluster                                            AO-13 "
            "wieder "
            "aktiv\n"},
        {"disks: disk 1 of each catalogue a row of its own", {"--disks"},
            "CATALOGUE         DISK  RUNS  ENTRIES  LAST RUN     MAIL    JAS  CLUSTER\n"
            "otto.txt             1     2        2  1993-08-09      2      0        0\n"
            "otto.txt             2     1        1  1993-08-05      0      1        0\n"
            "anna_j\xC3\xBCrgen.txt      1     1        2  1993-08-06      1      0        1\n"},
        {"duplicates: disk 1 of Otto and disk 1 of Anna are two disks", {"--duplicates"},
            "CATALOGUE        GROUP  DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
            "otto.txt             1      1  A.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  AO-13 "
            "Bahndaten\n"
            "otto.txt             1      1  A.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  AO-13 "
            "Bahndaten\n"
            "anna_j\xC3\xBCrgen.txt      1      1  C.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  "
            "AO-13 Bahndaten\n"},
        {"the latest run of each disk in each catalogue", {"--latest", "--kind", "mail"},
            "CATALOGUE        DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
            "otto.txt             1  A.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  AO-13 Bahndaten\n"
            "otto.txt             1  N.TXT         mail     QQ9ZZ     QQ1ABC    QQ0XYZ    1993-08-08  Neu\n"
            "anna_j\xC3\xBCrgen.txt      1  C.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  AO-13 "
            "Bahndaten\n"},
    };
    for (const auto& c : cases) {
        // Both catalogues go in front of the case's own arguments, so a case states just the
        // question.
        std::vector<std::string> arguments = {"-c", "otto.txt", "-c", AnnaName};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult shown = Find(arguments);
        EXPECT_EQ(shown.exit_status, 0) << c.name << ": " << shown.errors;
        EXPECT_EQ(shown.output, c.output) << c.name;
        // Nothing may be written to the error stream either: two different catalogues call for no
        // note.
        EXPECT_EQ(shown.errors, "") << c.name;
    }
}

// The header, and one catalogue's rows, of a format, as a catalogue asked
// alone answers; and the same row as it stands among several catalogues.
struct Format {
    // The value given to --format. Joined also looks at it, since jsonl has no header line.
    const char* name;
    // Takes the header line of a catalogue asked alone, line end included, and puts the catalogue
    // column before it.
    std::string (*header)(const std::string& alone);
    // Takes one row with its line end and puts the catalogue's name before it. The name goes in as
    // it is, without quoting or escaping, so it must be one that needs neither in the format.
    std::string (*row)(const std::string& catalogue, const std::string& alone);
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// Format.
const Format Formats[] = {
    {"tsv", [](const std::string& alone) { return "catalogue\t" + alone; },
        [](const std::string& catalogue, const std::string& alone) { return catalogue + "\t" + alone; }},
    {"csv", [](const std::string& alone) { return "catalogue," + alone; },
        [](const std::string& catalogue, const std::string& alone) { return catalogue + "," + alone; }},
    {"jsonl", [](const std::string&) { return std::string(); },
        [](const std::string& catalogue, const std::string& alone) {
            // The row's own opening brace is dropped and a new one written before the catalogue:
            // {"disk":1,...} becomes {"catalogue":"otto.txt","disk":1,...}.
            return "{\"catalogue\":\"" + catalogue + "\"," + alone.substr(1);
        }},
};

// Each catalogue's rows, in the order given, are those it gives alone, its
// name put first.
std::string Joined(const Format& format, const std::vector<std::pair<std::string, std::string>>& alone)
{
    // The header is kept apart from the rows so that it comes out once, however many catalogues
    // printed one. Each catalogue with output sets it anew, and it stays empty when none has any.
    std::string header, rows;
    for (const auto& [catalogue, output] : alone) {
        std::size_t at = 0;
        // An empty answer has no header line to cut off, and in jsonl the first line is already a
        // row.
        if (std::string(format.name) != "jsonl" && !output.empty()) {
            // One past the newline, so the header keeps its line end, in CSV the carriage return
            // as well.
            at = output.find('\n') + 1;
            header = format.header(output.substr(0, at));
        }
        // Each turn takes one row with its newline and goes on behind it. The output must end in a
        // newline: without one, find gives npos, end + 1 wraps to 0, and the loop would start
        // again from the beginning.
        for (std::size_t end; at < output.size(); at = end + 1) {
            end = output.find('\n', at);
            rows += format.row(catalogue, output.substr(at, end + 1 - at));
        }
    }
    return header + rows;
}

// Builds the expected answer from the program's own answers for single catalogues instead of from
// fixed text. It thus checks that several catalogues change nothing but the added column; what the
// rows themselves hold is left to the tests with written-out output.
TEST_F(FindCataloguesTest, EveryFormatNamesTheCatalogueFirstInEachRow)
{
    // Three catalogues, Anna's read from standard input and one empty; the
    // same questions asked of each alone.
    const std::vector<std::vector<std::string>> questions = {
        {"AO-13"}, {"--latest"}, {"--disks"}, {"--disks", "--latest", "--kind", "mail"}};
    for (const Format& format : Formats) {
        for (const auto& question : questions) {
            std::vector<std::string> arguments = {"--format", format.name};
            arguments.insert(arguments.end(), question.begin(), question.end());
            // Asks the same question in the same format of one catalogue, so the answer comes
            // without the catalogue column.
            auto alone = [&](const std::string& catalogue) {
                std::vector<std::string> one = {"-c", catalogue};
                one.insert(one.end(), arguments.begin(), arguments.end());
                return Find(one).output;
            };
            // Standard input stands between the two files, so the order of the answers shows that
            // it is taken in its place and not first or last.
            std::vector<std::string> all = {"-c", "otto.txt", "-c", "-", "-c", "leer.txt"};
            all.insert(all.end(), arguments.begin(), arguments.end());
            ProcessResult shown = Find(all, Anna);
            std::string described = std::string(format.name) + " " + question[0];
            EXPECT_EQ(shown.exit_status, 0) << described << ": " << shown.errors;
            // Anna's rows are fetched from her file but expected under "(standard input)", the
            // name shown for "-". The empty catalogue is given as an empty answer, as it must add
            // no row to the whole.
            EXPECT_EQ(shown.output,
                Joined(
                    format, {{"otto.txt", alone("otto.txt")}, {"(standard input)", alone(AnnaName)}, {"leer.txt", ""}}))
                << described;
        }
    }
}

TEST_F(FindCataloguesTest, DuplicatesGroupAcrossCataloguesInEveryFormat)
{
    const struct {
        const char* format;
        std::string output;
    } cases[] = {
        {"tsv",
            "catalogue\tgroup\tdisk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n"
            "otto.txt\t1\t1\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tAO-13 "
            "Bahndaten\t1993-08-09\t4\n"
            "(standard input)\t1\t1\tC.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tAO-13 "
            "Bahndaten\t1993-08-06\t1\n"},
        {"csv",
            "catalogue,group,disk,name,kind,from,to,route,date,info,subject,run_date,line\r\n"
            "otto.txt,1,1,A.TXT,mail,QQ2CD,QQ1ABC,QQ0XYZ,1993-08-06,711 AMS,AO-13 Bahndaten,1993-08-09,4\r\n"
            "(standard input),1,1,C.TXT,mail,QQ2CD,QQ1ABC,QQ0XYZ,1993-08-06,711 AMS,AO-13 Bahndaten,1993-08-06,1\r\n"},
        {"jsonl",
            "{\"catalogue\":\"otto.txt\",\"group\":1,\"disk\":1,\"name\":\"A.TXT\",\"kind\":\"mail\",\"from\":"
            "\"QQ2CD\","
            "\"to\":\"QQ1ABC\",\"route\":\"QQ0XYZ\",\"date\":\"1993-08-06\",\"info\":\"711 AMS\",\"subject\":\"AO-13 "
            "Bahndaten\",\"run_date\":\"1993-08-09\",\"line\":4}\n"
            "{\"catalogue\":\"(standard "
            "input)\",\"group\":1,\"disk\":1,\"name\":\"C.TXT\",\"kind\":\"mail\",\"from\":\"QQ2CD\","
            "\"to\":\"QQ1ABC\",\"route\":\"QQ0XYZ\",\"date\":\"1993-08-06\",\"info\":\"711 AMS\",\"subject\":\"AO-13 "
            "Bahndaten\",\"run_date\":\"1993-08-06\",\"line\":1}\n"},
    };
    for (const auto& c : cases) {
        // The empty catalogue comes first here, so a header or a group number that hung on the
        // first catalogue having entries would show up as a difference.
        ProcessResult shown = Find(
            {"-c", "leer.txt", "-c", "otto.txt", "-c", "-", "--duplicates", "--latest", "--format", c.format}, Anna);
        EXPECT_EQ(shown.exit_status, 0) << c.format << ": " << shown.errors;
        EXPECT_EQ(shown.output, c.output) << c.format;
    }
    // Alone, Otto's two entries stand on one disk, and Anna's on one.
    EXPECT_EQ(Find({"-c", "otto.txt", "--duplicates", "--count"}).output, "0\n");
    EXPECT_EQ(Find({"-c", AnnaName, "--duplicates", "--count"}).output, "0\n");
}

// A catalogue counted twice would make every entry its own duplicate, so the count of --duplicates
// is the sharpest test: it must stay 0.
TEST_F(FindCataloguesTest, TheSameFileGivenTwiceIsReadOnceWithANote)
{
    // However it is spelled: as typed again, by another path, or by a link.
    ASSERT_EQ(link((directory / "otto.txt").c_str(), (directory / "otto-link.txt").c_str()), 0);
    // The note names the later spelling first and then the one that was read. In the third case
    // two different catalogues remain and each has its count line. In the last just one remains,
    // yet the rows keep the catalogue column.
    const struct {
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
    } cases[] = {
        {{"-c", AnnaName, "-c", AnnaName, "--duplicates", "--count"}, "0\n",
            std::string("mirvel-find: -c '") + AnnaName + "': the same file as '" + AnnaName + "', read once\n"},
        {{"-c", "otto.txt", "-c", "./otto.txt", "--duplicates", "--count"}, "0\n",
            "mirvel-find: -c './otto.txt': the same file as 'otto.txt', read once\n"},
        {{"-c", "otto.txt", "-c", AnnaName, "-c", "otto-link.txt", "--count", "AO-13"},
            std::string("otto.txt:3\n") + AnnaName + ":2\n",
            "mirvel-find: -c 'otto-link.txt': the same file as 'otto.txt', read once\n"},
        {{"-c", "otto.txt", "-c", "./otto.txt", "--format", "tsv", "--kind", "jas"},
            "catalogue\tdisk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n"
            "otto.txt\t2\tB.TXT\tjas\tQQ1ABC\tALL\t\t1993-08-05\t\tKeplerdaten AO-13\t1993-08-05\t2\n",
            "mirvel-find: -c './otto.txt': the same file as 'otto.txt', read once\n"},
    };
    for (const auto& c : cases) {
        ProcessResult shown = Find(c.arguments);
        // Index 3 is the value of the second -c, used to tell the cases apart when one fails.
        EXPECT_EQ(shown.output, c.output) << c.arguments[3];
        EXPECT_EQ(shown.errors, c.errors) << c.arguments[3];
    }
    // Two files of the same bytes are two catalogues.
    WriteBytes(directory / "anna-kopie.txt", Anna);
    // Both of Anna's entries now stand on two disks, one in each catalogue: 2 entries in 2 files
    // make 4.
    EXPECT_EQ(Find({"-c", AnnaName, "-c", "anna-kopie.txt", "--duplicates", "--count"}).output, "4\n");
}

TEST_F(FindCataloguesTest, AWordThatNamesAFileIsAWordWithANote)
{
    // grep's order: the pattern, then the files.
    ProcessResult shown = Find({"-c", "otto.txt", AnnaName, "AO-13"});
    // Status 1 means that nothing was found. The note is a hint and not an error, which would give
    // 2.
    EXPECT_EQ(shown.exit_status, 1);
    EXPECT_EQ(shown.output, "");
    EXPECT_EQ(shown.errors,
        std::string("mirvel-find: the word '") + AnnaName +
            "' names a file, but is searched for as a word in every entry; to read it as a catalogue, give -c '" +
            AnnaName + "' (one -c for each catalogue)\n");
    // A word that names no file, or a directory, goes without a note.
    std::filesystem::create_directory(directory.path / "AO-13");
    // All words must be in an entry: AO-13 alone finds three in Otto's catalogue, but with
    // Keplerdaten just B.TXT is left. The directory made above has the name of the first word.
    ProcessResult plain = Find({"-c", "otto.txt", "--count", "AO-13", "Keplerdaten"});
    EXPECT_EQ(plain.output, "1\n");
    EXPECT_EQ(plain.errors, "");
}

TEST_F(FindCataloguesTest, ACatalogueNameWithAControlCharacterIsShownEscaped)
{
    // A tab in the name would split a TSV row, an escape drive the terminal.
    WriteBytes(directory / "tab\there.txt", Anna);
    // Otto's catalogue has no cluster entry and adds no row. It is given so that there are two
    // catalogues and the name is shown at all.
    ProcessResult shown = Find({"-c", "tab\there.txt", "-c", "otto.txt", "--format", "tsv", "--kind", "cluster"});
    EXPECT_EQ(shown.exit_status, 0) << shown.errors;
    // The doubled backslash expects four visible characters, \x09, in place of the one tab byte,
    // so the row keeps its number of fields.
    EXPECT_EQ(shown.output,
        "catalogue\tdisk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n"
        "tab\\x09here.txt\t1\tCLUSTER.TXT\tcluster\t\t\t\t\t\tAO-13 wieder aktiv\t1993-08-06\t2\n");
}

TEST_F(FindCataloguesTest, CountsAreOneLineForEachCatalogueButOneTotalForDuplicates)
{
    // The start of Anna's count line, in the form name, colon, number.
    const std::string anna = AnnaName + ":";
    const struct {
        std::vector<std::string> arguments;
        std::string output;
        int status;
    } cases[] = {
        {{"AO-13"}, std::string("otto.txt:3\nleer.txt:0\n") + anna + "2\n", 0},
        {{"--latest"}, std::string("otto.txt:3\nleer.txt:0\n") + anna + "2\n", 0},
        {{"--disks"}, std::string("otto.txt:2\nleer.txt:0\n") + anna + "1\n", 0},
        {{"--duplicates"}, "3\n", 0},
        {{"--duplicates", "--latest"}, "2\n", 0},
        {{"no-such-word"}, std::string("otto.txt:0\nleer.txt:0\n") + anna + "0\n", 1},
        {{"--disks", "--kind", "cluster"}, std::string("otto.txt:0\nleer.txt:0\n") + anna + "1\n", 0},
    };
    for (const auto& c : cases) {
        // A count looks the same whatever the format: no header in the table and no object in
        // jsonl.
        for (const char* format : {"table", "jsonl"}) {
            std::vector<std::string> arguments = {
                "-c", "otto.txt", "-c", "leer.txt", "-c", AnnaName, "--count", "--format", format};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            ProcessResult counted = Find(arguments);
            EXPECT_EQ(counted.output, c.output) << c.arguments[0];
            EXPECT_EQ(counted.exit_status, c.status) << c.arguments[0];
        }
    }
    // Standard input named as grep names it.
    EXPECT_EQ(Find({"-c", "otto.txt", "-c", "-", "--count", "AO-13"}, Anna).output, "otto.txt:3\n(standard input):2\n");
    // One catalogue: the number alone.
    EXPECT_EQ(Find({"-c", "otto.txt", "--count", "AO-13"}).output, "3\n");
}

TEST_F(FindCataloguesTest, OneThatCannotBeReadIsNamedAndTheOthersAnswer)
{
    // A directory can be opened like a file but not read as one, so it fails in another way than a
    // missing name.
    std::filesystem::create_directory(directory.path / "box");
    // A catalogue that fails gets no count line, which sets it apart from an empty one with its 0.
    // If none can be read, --duplicates or not, there is no sum to give, and the output is empty.
    // Errors come in the order of the -c options. The drive case needs MIRVEL_DRIVE_Q to be unset
    // for the program.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
    } cases[] = {
        {"a missing catalogue between two", {"-c", "otto.txt", "-c", "fehlt.txt", "-c", "leer.txt", "Keplerdaten"},
            "CATALOGUE  DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
            "otto.txt       2  B.TXT         jas      QQ1ABC    ALL                 1993-08-05  Keplerdaten AO-13\n",
            "mirvel-find: fehlt.txt: No such file or directory\n"},
        {"a directory, counted", {"-c", "box", "-c", "otto.txt", "--count", "AO-13"}, "otto.txt:3\n",
            "mirvel-find: box: Is a directory\n"},
        {"a drive without a directory", {"-c", "otto.txt", "-c", "q:\\afu", "--disks", "--count"}, "otto.txt:2\n",
            "mirvel-find: -c 'q:\\afu': the drive has no directory (set MIRVEL_DRIVE_Q)\n"},
        {"two missing, for duplicates",
            {"-c", "fehlt.txt", "-c", "otto.txt", "-c", "weg.txt", "-c", AnnaName, "--duplicates", "--latest",
                "--count"},
            "2\n",
            "mirvel-find: fehlt.txt: No such file or directory\nmirvel-find: weg.txt: No such file or directory\n"},
        {"none that can be read: no count", {"-c", "fehlt.txt", "-c", "weg.txt", "--count"}, "",
            "mirvel-find: fehlt.txt: No such file or directory\nmirvel-find: weg.txt: No such file or directory\n"},
        {"one missing and nothing found", {"-c", "fehlt.txt", "-c", "otto.txt", "no-such-word"}, "",
            "mirvel-find: fehlt.txt: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        ProcessResult shown = Find(c.arguments);
        // One failure is enough for status 2, whether the others found something or, as in the
        // last case, nothing, which alone would give 1.
        EXPECT_EQ(shown.exit_status, 2) << c.name;
        EXPECT_EQ(shown.output, c.output) << c.name;
        EXPECT_EQ(shown.errors, c.errors) << c.name;
    }
}

TEST_F(FindCataloguesTest, StandardInputGivenTwiceIsReadOnce)
{
    // Standard input is one file, as any other given twice: read where it
    // first stands, with a note.
    ProcessResult once = Find({"-c", "-", "-c", "otto.txt"}, Anna);
    // Asserted, not just expected: if the plain question fails, comparing the repeated one with it
    // says nothing.
    ASSERT_EQ(once.exit_status, 0);
    for (const char* format : {"table", "jsonl"}) {
        ProcessResult twice = Find({"-c", "-", "-c", "otto.txt", "-c", "-", "--format", format}, Anna);
        EXPECT_EQ(twice.exit_status, 0) << format;
        // The repeat must not change the answer, so the same question without it serves as the
        // expected output.
        EXPECT_EQ(twice.output, Find({"-c", "-", "-c", "otto.txt", "--format", format}, Anna).output) << format;
        EXPECT_EQ(twice.errors, "mirvel-find: -c '(standard input)': the same file as '(standard input)', read once\n")
            << format;
    }
    // One catalogue is left after the repeat is dropped, but its name still stands before the
    // number: two were given on the command line.
    ProcessResult counted = Find({"-c", "-", "-c", "-", "--count"}, Anna);
    EXPECT_EQ(counted.exit_status, 0);
    EXPECT_EQ(counted.output, "(standard input):2\n");
}

TEST_F(FindCataloguesTest, OneThatFailsHalfWayGivesNothingToTheDisksOrTheGroups)
{
    // The failing reads are made with strace, so without it the test is skipped and not failed.
    if (!Exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed (Debian package strace)";
    // A catalogue of more than one block, whose reads fail from the second
    // block of the pass that shows on (it cannot be mapped, so it is read):
    // its disk 1 in the first block was taken before it failed.
    std::string big = Anna;
    // Each turn adds an entry and a date line, so a run of its own for disk 7. Disk 1 stays in
    // Anna's lines at the very start, well inside the first block.
    while (big.size() < 300 * 1024)
        big += Mail("0007", "X.TXT", "QQ7MN", "07.08.93", "Anderes") + "----- Sa 07.08.93 -----\r\n";
    WriteBytes(directory / "gross.txt", big);
    // failing_read: the read by offset that fails, those before it the
    // reads of the text's end and of the blocks before the one that fails.
    auto failing = [&](const std::vector<std::string>& arguments, int failing_read) {
        ProcessOptions options;
        // With -P just the calls on gross.txt are touched, so the other two catalogues are read as
        // usual. mmap fails each time, which makes the program fall back to pread64, and when=
        // picks the single read that fails with EIO. The trace itself goes to /dev/null, away from
        // the errors checked below.
        options.arguments = {"/usr/bin/strace", "-o", "/dev/null", "-P", "gross.txt", "-e", "trace=mmap,pread64", "-e",
            "inject=mmap:error=ENODEV", "-e", "inject=pread64:error=EIO:when=" + std::to_string(failing_read),
            MIRVEL_FIND_EXECUTABLE, "-c", "otto.txt", "-c", "gross.txt", "-c", AnnaName};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.working_directory = directory.path.string();
        // The leak checker cannot work under strace.
        options.environment = {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
        return RunProgram(options);
    };
    // Neither answer may name gross.txt, although its first block held a disk 1 and the same
    // message as C.TXT. Had that part been kept, --disks would show a row for it and the group a
    // third entry. Anna's catalogue, after the failing one, must still be complete.
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{"--disks", "--format", "csv"},
            "catalogue,disk,runs,entries,run_date,mail,jas,cluster\r\n"
            "otto.txt,1,2,2,1993-08-09,2,0,0\r\n"
            "otto.txt,2,1,1,1993-08-05,0,1,0\r\n"
            "anna_j\xC3\xBCrgen.txt,1,1,2,1993-08-06,1,0,1\r\n"},
        {{"--duplicates", "--latest", "--format", "csv"},
            "catalogue,group,disk,name,kind,from,to,route,date,info,subject,run_date,line\r\n"
            "otto.txt,1,1,A.TXT,mail,QQ2CD,QQ1ABC,QQ0XYZ,1993-08-06,711 AMS,AO-13 Bahndaten,1993-08-09,4\r\n"
            "anna_j\xC3\xBCrgen.txt,1,1,C.TXT,mail,QQ2CD,QQ1ABC,QQ0XYZ,1993-08-06,711 AMS,AO-13 "
            "Bahndaten,1993-08-06,1\r\n"},
    };
    for (const auto& c : cases) {
        // The text's end, the first pass's two blocks and the shown pass's
        // first block are read.
        ProcessResult shown = failing(c.arguments, 5);
        // strace ends with the status of the program it ran, so this is the status of mirvel-find.
        EXPECT_EQ(shown.exit_status, 2) << c.arguments[0] << ": " << shown.errors;
        EXPECT_EQ(shown.output, c.output) << c.arguments[0];
        EXPECT_NE(shown.errors.find("mirvel-find: gross.txt: Input/output error\n"), std::string::npos) << shown.errors;
    }
    // Entries already shown stay shown; the catalogues after it answer.
    // Their run dates are all the runs give them: the file is read once,
    // its end and then its first block.
    ProcessResult entries = failing({"--format", "csv", "--kind", "cluster"}, 3);
    EXPECT_EQ(entries.exit_status, 2);
    EXPECT_TRUE(entries.output.starts_with("catalogue,disk,")) << entries.output;
    // The row from the first block was written before the read failed, and it is not taken back.
    EXPECT_NE(entries.output.find("\r\ngross.txt,1,CLUSTER.TXT,"), std::string::npos);
    // Anna's row must be the last, which shows that the program went on after the failure.
    EXPECT_TRUE(entries.output.ends_with("\r\nanna_j\xC3\xBCrgen.txt,1,CLUSTER.TXT,cluster,,,,,,AO-13 wieder "
                                         "aktiv,1993-08-06,2\r\n"))
        << entries.output.substr(entries.output.size() - 200);
}

// Does not go through Find, because the limit has to be set in a shell before the program starts.
TEST_F(FindCataloguesTest, TenThousandCataloguesAnswerWholeWithinSixtyFourOpenFiles)
{
    // Every mode over 10,000 copies of Otto's catalogue, where every entry
    // then stands on 10,000 disks, with room for 64 open files: each
    // catalogue is let go once it is read, and --duplicates opens it again
    // to read its lines back.
    constexpr int Copies = 10'000;
    // The shell takes the word after the script as $0 and the rest as "$@", so the program gets
    // its arguments unchanged. The && keeps it from running without the limit, and exec puts it in
    // the shell's place, so the status is its own.
    std::vector<std::string> arguments = {
        "/bin/sh", "-c", "ulimit -S -n 64 && exec \"$0\" \"$@\"", MIRVEL_FIND_EXECUTABLE};
    // Each copy is written as a file of its own. Links to one file would be read once, with a note
    // for each repeat.
    for (int i = 0; i < Copies; ++i) {
        std::string name = "k";
        name += std::to_string(i);
        name += ".txt";
        WriteBytes(directory / name, Otto);
        arguments.push_back("-c");
        arguments.push_back(name);
    }
    // Each copy has four entries, and all of them are duplicates now: 40,000. With --latest the
    // A.TXT of the first run drops out, which leaves three from each copy: 30,000. An empty output
    // means that the lines are counted instead of compared.
    const struct {
        std::vector<std::string> mode;
        std::string output;
    } cases[] = {
        {{"--duplicates", "--count"}, std::to_string(4 * Copies) + "\n"},
        {{"--duplicates", "--latest", "--count"}, std::to_string(3 * Copies) + "\n"},
        {{"--disks", "--format", "jsonl"}, ""},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.arguments = arguments;
        options.arguments.insert(options.arguments.end(), c.mode.begin(), c.mode.end());
        options.working_directory = directory.path.string();
        ProcessResult result = RunProgram(options);
        // Cut to 500 characters, as a failure could bring a message for each of the 10,000
        // catalogues.
        EXPECT_EQ(result.exit_status, 0) << c.mode[0] << ": " << result.errors.substr(0, 500);
        EXPECT_EQ(result.errors, "") << c.mode[0];
        // Otto's catalogue has two disks, and jsonl has no header, so the lines are the rows:
        // 20,000.
        if (!c.output.empty())
            EXPECT_EQ(result.output, c.output) << c.mode[0];
        else
            EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 2 * Copies) << c.mode[0];
    }
}

} // namespace

} // namespace mirvel
