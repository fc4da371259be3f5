// What mirvel-find writes, whole and byte for byte: the default table of a
// small catalogue, one field full of separators and escapes through every
// format and read back by real parsers, the exit status of --count,
// colour where it belongs and nowhere else, and a reader that stops early.
#include <gtest/gtest.h>

#include <cstdio>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

ProcessResult Find(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
{
    return RunMirvelFind(arguments, "", environment);
}

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count, on which std::string throws. Sizes are bytes, which equal characters here because the
// catalogue has one byte for each.
std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// A mail entry of disk, laid out as mirvel lays it out.
std::string Mail(const std::string& disk, const std::string& name, const std::string& from, const std::string& date,
    const std::string& subject)
{
    // A sender of 7 characters leaves no blank before the date, as in QQ2CDEF07.08.93. The disk is
    // not padded, so 12345 moves the rest of the line one place to the right of where 0012 puts
    // it.
    return disk + " " + Padded(name, 12) + " QQ1ABC   QQ0XYZ   " + Padded(from, 7) + date + " 711 AMS" + subject +
        "\r\n";
}

class FindOutputTest : public ::testing::Test {
protected:
    // Must stay declared before catalogue, whose initialiser uses it: members are initialised in
    // the order of their declaration. Each test gets a fixture of its own and so an empty
    // directory.
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
};

TEST_F(FindOutputTest, TheDefaultTableWhole)
{
    // Each entry tests an edge. 05.08.04 is read as 2004 but 06.08.93 as 1993; 29.02.93 does not
    // exist, so its date stays blank and the entry is kept; the last entry fills its fields with
    // no blank between. The final two entries follow the only run line, so the disks' table counts
    // a run for them but shows no date. The string is split after \xE1 because the e behind it
    // would be read as another hex digit.
    WriteBytes(catalogue,
        Mail("0012", "MSG0815.TXT", "QQ2CD", "06.08.93", "Bahndaten AO-13 fuer August") +
            "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.04  <JAS> Keplerdaten AO-13\r\n"
            "0012 CLUSTER.TXT                    Cluster                 AO-13 wieder aktiv\r\n"
            "----- So 07.03.04 -----\r\n" +
            Mail("12345", "GR\x9ASSE.TXT", "QQ9ZZ", "29.02.93",
                "Gr\x81\xE1"
                "e f\x81r alle") +
            "0007 LANGERNAME.T QQ1ABCDE QQ0XYZAB QQ2CDEF07.08.93 712 TECSuche\r\n");
    ProcessResult shown = Find({"-c", catalogue});
    EXPECT_EQ(shown.exit_status, 0) << shown.errors;
    // The rows keep the order of the catalogue, whereas the disks' table below is sorted by
    // number: 7, 12, 12345.
    EXPECT_EQ(shown.output,
        "DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
        "   12  MSG0815.TXT   mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  Bahndaten AO-13 fuer August\n"
        "   12  JASLIST.TXT   jas      QQ1ABC    ALL                 2004-08-05  Keplerdaten AO-13\n"
        "   12  CLUSTER.TXT   cluster                                            AO-13 wieder aktiv\n"
        "12345  GRÜSSE.TXT    mail     QQ9ZZ     QQ1ABC    QQ0XYZ                Grüße für alle\n"
        "    7  LANGERNAME.T  mail     QQ2CDEF   QQ1ABCDE  QQ0XYZAB  1993-08-07  Suche\n");
    EXPECT_EQ(shown.errors, "");
    // The disks' table too.
    EXPECT_EQ(Find({"-c", catalogue, "--disks"}).output,
        " DISK  RUNS  ENTRIES  LAST RUN     MAIL    JAS  CLUSTER\n"
        "    7     1        1                  1      0        0\n"
        "   12     1        3  2004-03-07      1      1        1\n"
        "12345     1        1                  1      0        0\n");
}

// A subject with a quote, a comma, a backslash, a tab and a CR in it (a
// line cannot hold an LF: it would end there).
const std::string Awkward = "He said \"a,b\" \\ x\ty\rz";
// Code page 437 has a glyph for these control codes, and the output carries the glyph. That is why
// the tsv needs no escaping: a raw tab in the subject would add a column, and a raw CR would
// disturb the line.
const std::string AwkwardUtf8 = "He said \"a,b\" \\ x\xE2\x97\x8By\xE2\x99\xAAz"; // the tab as ○, the CR as ♪

TEST_F(FindOutputTest, OneAwkwardFieldThroughEveryFormat)
{
    WriteBytes(catalogue, Mail("0001", "Q.TXT", "QQ2CD", "06.08.93", Awkward) + "----- Do 05.08.93 -----\r\n");
    // The order matters: the csv and jsonl texts are taken again below as cases[2] and cases[3].
    // The csv doubles its quotes and ends lines with CR LF, the jsonl puts a backslash before
    // quotes and backslashes, and the table and tsv leave both characters as they are.
    const struct {
        const char* format;
        std::string output;
    } cases[] = {
        {"table",
            "DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
            "    1  Q.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  " +
                AwkwardUtf8 + "\n"},
        {"tsv",
            "disk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n"
            "1\tQ.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\t" +
                AwkwardUtf8 + "\t1993-08-05\t1\n"},
        {"csv",
            "disk,name,kind,from,to,route,date,info,subject,run_date,line\r\n"
            "1,Q.TXT,mail,QQ2CD,QQ1ABC,QQ0XYZ,1993-08-06,711 AMS,\"He said \"\"a,b\"\" \\ "
            "x\xE2\x97\x8By\xE2\x99\xAAz\","
            "1993-08-05,1\r\n"},
        {"jsonl",
            "{\"disk\":1,\"name\":\"Q.TXT\",\"kind\":\"mail\",\"from\":\"QQ2CD\",\"to\":\"QQ1ABC\",\"route\":"
            "\"QQ0XYZ\",\"date\":\"1993-08-06\",\"info\":\"711 AMS\",\"subject\":\"He said \\\"a,b\\\" \\\\ "
            "x\xE2\x97\x8By\xE2\x99\xAAz\",\"run_date\":\"1993-08-05\",\"line\":1}\n"},
    };
    for (const auto& c : cases) {
        ProcessResult shown = Find({"-c", catalogue, "--format", c.format});
        EXPECT_EQ(shown.exit_status, 0) << c.format << ": " << shown.errors;
        EXPECT_EQ(shown.output, c.output) << c.format;
    }
    // Read back by real parsers, the field exactly as it was.
    std::string csv = directory / "entries.csv";
    std::string jsonl = directory / "entries.jsonl";
    // The parsers get the expected text, not what the program wrote; the comparison in the loop
    // above is what ties the two together.
    WriteBytes(csv, cases[2].output);
    WriteBytes(jsonl, cases[3].output);
    ProcessOptions python;
    // newline='' leaves the CR LF to the csv reader, and strict=True makes it raise on bad
    // quoting. Row 0 is the header and column 8, counted from 0, is the subject. Writing bytes to
    // the buffer keeps the result independent of the locale.
    python.arguments = {"/usr/bin/python3", "-c",
        "import csv, json, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), strict=True))\n"
        "objects = [json.loads(line) for line in open(sys.argv[2], encoding='utf-8')]\n"
        "sys.stdout.buffer.write(rows[1][8].encode() + b'|' + objects[0]['subject'].encode())\n",
        csv, jsonl};
    ProcessResult parsed = RunProgram(python);
    EXPECT_EQ(parsed.exit_status, 0) << parsed.errors;
    EXPECT_EQ(parsed.output, AwkwardUtf8 + "|" + AwkwardUtf8);
    // Stands after the Python checks so that they run even without sqlite3; GTEST_SKIP returns
    // from the test at this point.
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "sqlite3 is not installed (Debian package sqlite3)";
    ProcessOptions sqlite;
    // The import creates the table and names its columns from the csv header, which is what lets
    // the query ask for subject. The path goes unquoted into the command, so it must not contain
    // blanks.
    sqlite.arguments = {
        "/usr/bin/sqlite3", ":memory:", ".import --csv " + csv + " entries", "select subject from entries;"};
    ProcessResult imported = RunProgram(sqlite);
    EXPECT_EQ(imported.exit_status, 0) << imported.errors;
    EXPECT_EQ(imported.output, AwkwardUtf8 + "\n");
}

TEST_F(FindOutputTest, CountSaysZeroAndExitsOneWhenNothingMatched)
{
    WriteBytes(catalogue, Mail("0001", "Q.TXT", "QQ2CD", "06.08.93", "eins") + "----- Do 05.08.93 -----\r\n");
    // The first element spells out its type because the plain braces after it give the compiler
    // nothing to deduce one from.
    for (std::vector<std::string> mode : {std::vector<std::string> {}, {"--disks"}, {"--duplicates"}, {"--latest"}}) {
        // The mode is appended after the word, so the word stays at index 3 and can be replaced
        // below.
        std::vector<std::string> arguments = {"-c", catalogue, "--count", "nichts"};
        arguments.insert(arguments.end(), mode.begin(), mode.end());
        ProcessResult counted = Find(arguments);
        EXPECT_EQ(counted.output, "0\n");
        EXPECT_EQ(counted.exit_status, 1);
        arguments[3] = "eins";
        counted = Find(arguments);
        // One entry has no duplicate, so --duplicates counts nothing even though the word matches,
        // and the status stays 1.
        EXPECT_EQ(counted.exit_status, mode == std::vector<std::string> {"--duplicates"} ? 1 : 0);
    }
}

// Runs mirvel-find with its standard output on a pseudo-terminal.
std::string OnTerminal(const std::vector<std::string>& arguments, const char* no_colour)
{
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    // The environment is changed in the child, so the test process keeps its own. A null no_colour
    // removes a NO_COLOR inherited from the caller, while an empty string sets it to nothing,
    // which is a different case. The child must not get past ExecProgram, or it would run the
    // parent's half below.
    if (child == 0) {
        if (no_colour != nullptr)
            setenv("NO_COLOR", no_colour, 1);
        else
            unsetenv("NO_COLOR");
        std::vector<std::string> command = {MIRVEL_FIND_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ExecProgram(command);
    }
    // The output is drained before waitpid, since a child blocked on a full terminal buffer would
    // never exit. On Linux, read fails with EIO once the child's side is closed, so a negative
    // count is the normal end. The terminal turns each LF into CR LF, so callers search for
    // fragments and do not compare whole lines.
    std::string output;
    char block[4096];
    for (ssize_t count; (count = read(terminal, block, sizeof block)) > 0;)
        output.append(block, static_cast<std::size_t>(count));
    close(terminal);
    int status = 0;
    // Reaps the child; its status is not passed on, so callers judge by the output alone.
    waitpid(child, &status, 0);
    return output;
}

TEST_F(FindOutputTest, ColourMarksTheMatchInTheTableOnly)
{
    WriteBytes(catalogue,
        Mail("0012", "MSG0815.TXT", "QQ2CD", "06.08.93", "Bahndaten AO-13 fuer August") +
            "----- Do 05.08.93 -----\r\n");
    const std::string marked = "\x1B[01;31mAO-13\x1B[m";
    ProcessResult always = Find({"-c", catalogue, "--color=always", "ao-13"});
    EXPECT_NE(always.output.find("Bahndaten " + marked + " fuer"), std::string::npos) << always.output;
    // The pattern qq2* marks the whole sender, while the subject text marks just the characters it
    // matched.
    ProcessResult field = Find({"-c", catalogue, "--color=always", "--from", "qq2*", "--subject", "fuer"});
    EXPECT_NE(field.output.find("\x1B[01;31mQQ2CD\x1B[m"), std::string::npos) << field.output;
    EXPECT_NE(field.output.find("\x1B[01;31mfuer\x1B[m August"), std::string::npos) << field.output;
    for (const char* format : {"tsv", "csv", "jsonl"}) {
        ProcessResult plain = Find({"-c", catalogue, "--color=always", "--format", format, "ao-13"});
        EXPECT_EQ(plain.exit_status, 0);
        EXPECT_EQ(plain.output.find('\x1B'), std::string::npos) << format;
    }
    EXPECT_EQ(Find({"-c", catalogue, "--color=never", "ao-13"}).output.find('\x1B'), std::string::npos);
    EXPECT_EQ(Find({"-c", catalogue, "ao-13"}).output.find('\x1B'), std::string::npos) << "auto, not a terminal";
    // Finding no escape would also fit a run that took ao-13 for the value and failed; the same
    // arguments on a terminal, next, show that the word is searched for.
    EXPECT_EQ(Find({"-c", catalogue, "--color", "ao-13"}).output.find('\x1B'), std::string::npos)
        << "--color alone is auto, and this is not a terminal";
    EXPECT_NE(OnTerminal({"-c", catalogue, "--color", "ao-13"}, nullptr).find(marked), std::string::npos)
        << "--color alone on a terminal";
    EXPECT_NE(OnTerminal({"-c", catalogue, "ao-13"}, nullptr).find(marked), std::string::npos) << "auto on a terminal";
    EXPECT_NE(OnTerminal({"-c", catalogue, "ao-13"}, "").find(marked), std::string::npos) << "NO_COLOR empty";
    // Any mark would fail this, and the empty NO_COLOR just above must still give one: the
    // variable counts when it has a value.
    EXPECT_EQ(OnTerminal({"-c", catalogue, "ao-13"}, "1").find('\x1B'), std::string::npos) << "NO_COLOR set";
    EXPECT_EQ(OnTerminal({"-c", catalogue, "--format", "tsv", "ao-13"}, nullptr).find('\x1B'), std::string::npos);
}

// A reader that closes the pipe early ends mirvel-find by SIGPIPE, quietly,
// as it ends grep; where SIGPIPE is ignored, the failed write is status 2
// with a message, like any other.
TEST_F(FindOutputTest, AReaderThatStopsEarlyEndsTheQueryBySigpipe)
{
    std::string text;
    // The output has to outgrow the pipe, 64 KiB by default on Linux, or mirvel-find could finish
    // before head closes its end. A row here is 88 bytes, so 20000 of them make about 1.7 MB.
    for (int i = 0; i < 20000; ++i)
        text += Mail("0012", MessageName(i), "QQ2CD", "06.08.93", "Bahndaten AO-13");
    WriteBytes(catalogue, text);
    // The shell says how mirvel-find ended: its status, or 128 and the
    // signal that ended it.
    auto ended = [&](const std::string& signal_setting) {
        // After the script, bash takes the catalogue as $0 and the executable as "$@". PIPESTATUS
        // must be read by the very next command, as each one overwrites it. head writes to
        // /dev/null, which leaves the echoed status as the whole output.
        ProcessOptions options;
        options.arguments = {"/bin/bash", "-c",
            signal_setting + " \"$@\" -c \"$0\" | head -n 1 >/dev/null; echo \"${PIPESTATUS[0]}\"", catalogue,
            MIRVEL_FIND_EXECUTABLE};
        return RunProgram(options);
    };
    // A non-interactive shell cannot reset a signal that was ignored when it started, so env has
    // to do it in case the test inherits an ignored SIGPIPE. An env without the option exits with
    // an error, and the test is skipped.
    ProcessOptions check;
    check.arguments = {"/usr/bin/env", "--default-signal=PIPE", "true"};
    if (RunProgram(check).exit_status != 0)
        GTEST_SKIP() << "env cannot set a signal back to its default (GNU coreutils 8.31 or later)";
    ProcessResult by_signal = ended("env --default-signal=PIPE");
    // 128 plus 13, the number of SIGPIPE.
    EXPECT_EQ(by_signal.output, "141\n");
    EXPECT_EQ(by_signal.errors, "");
    // The semicolon makes the trap a command of its own. A signal ignored in the shell stays
    // ignored in the programs it starts, so the write returns EPIPE instead of ending the process.
    ProcessResult ignored = ended("trap '' PIPE;");
    EXPECT_EQ(ignored.output, "2\n");
    EXPECT_EQ(ignored.errors, "mirvel-find: cannot write the output: Broken pipe\n");
}

} // namespace

} // namespace mirvel
