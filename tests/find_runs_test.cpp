// mirvel-find and runs: stopped runs and the re-scans that follow them,
// --latest and --disks on catalogues written by hand for each case, a
// standard input at an offset, and real runs of mirvel: one stopped by a
// signal and run again, one slowed down while a query waits for it, and
// one started while a query's output waits in a full pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "run_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

ProcessResult Find(const std::vector<std::string>& arguments, const std::string& input = "")
{
    return RunMirvelFind(arguments, input);
}

std::string Mail(int disk, const std::string& name, const std::string& subject = "text")
{
    char head[32];
    std::snprintf(head, sizeof head, "%04d %-12s ", disk, name.c_str());
    return head + std::string("QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS") + subject + "\r\n";
}

std::string Closing(const std::string& date = "05.08.93") { return "----- Do " + date + " -----\r\n"; }

TEST(FindRuns, StoppedRunsLatestRunsAndDisks)
{
    const struct {
        const char* name;
        std::string catalogue;
        std::vector<std::string> condition;
        std::string latest; // --latest: disk, name, run_date and line of each entry
        std::string disks;  // --disks as TSV rows
    } cases[] = {
        {"a stopped run, then the re-scan of its disk: two runs, the second finished",
            Mail(12, "A.TXT") + Mail(12, "B.TXT") + Mail(12, "C.TXT") + Mail(12, "A.TXT") + Mail(12, "B.TXT") +
                Mail(12, "C.TXT") + Mail(12, "D.TXT") + Closing(),
            {}, "12 A.TXT 1993-08-05 4\n12 B.TXT 1993-08-05 5\n12 C.TXT 1993-08-05 6\n12 D.TXT 1993-08-05 7\n",
            "12\t2\t4\t1993-08-05\t4\t0\t0\n"},
        {"a re-scan stopped half way never hides the finished run before it",
            Mail(12, "A.TXT") + Mail(12, "B.TXT") + Mail(12, "C.TXT") + Closing() + Mail(12, "A.TXT") +
                Mail(12, "B.TXT"),
            {}, "12 A.TXT 1993-08-05 1\n12 B.TXT 1993-08-05 2\n12 C.TXT 1993-08-05 3\n",
            "12\t2\t3\t1993-08-05\t3\t0\t0\n"},
        {"a disk that changes without a closing line ends a stopped run",
            Mail(12, "A.TXT") + Mail(12, "B.TXT") + Mail(13, "A.TXT") + Closing(), {},
            "12 A.TXT  1\n12 B.TXT  2\n13 A.TXT 1993-08-05 3\n",
            "12\t1\t2\t\t2\t0\t0\n13\t1\t1\t1993-08-05\t1\t0\t0\n"},
        {"only unfinished runs: the last of them counts", Mail(12, "A.TXT") + Mail(12, "A.TXT") + Mail(12, "B.TXT"), {},
            "12 A.TXT  2\n12 B.TXT  3\n", "12\t2\t2\t\t2\t0\t0\n"},
        {"a closing line whose day does not exist finishes its run without a date",
            Mail(12, "A.TXT") + Closing("31.02.93") + Mail(12, "A.TXT") + Mail(12, "B.TXT"), {}, "12 A.TXT  1\n",
            "12\t2\t1\t\t1\t0\t0\n"},
        {"--disks with a condition: RUNS counts every run, LAST RUN is the latest",
            Mail(12, "A.TXT", "eins") + Mail(12, "B.TXT", "zwei") + Closing("05.08.93") + Mail(12, "A.TXT", "eins") +
                Mail(12, "C.TXT", "drei") + Closing("06.08.93"),
            {"eins"}, "12 A.TXT 1993-08-06 4\n", "12\t2\t1\t1993-08-06\t1\t0\t0\n"},
        {"a disk catalogued in parts, its root and then a directory: both count",
            Mail(12, "A.TXT") + Mail(12, "B.TXT") + Closing("05.08.93") + Mail(12, "M1.TXT") + Mail(12, "M2.TXT") +
                Closing("06.08.93"),
            {}, "12 A.TXT 1993-08-05 1\n12 B.TXT 1993-08-05 2\n12 M1.TXT 1993-08-06 4\n12 M2.TXT 1993-08-06 5\n",
            "12\t2\t4\t1993-08-06\t4\t0\t0\n"},
        {"a later re-scan of the root replaces only the root's run",
            Mail(12, "A.TXT") + Mail(12, "B.TXT") + Closing("05.08.93") + Mail(12, "M1.TXT") + Closing("06.08.93") +
                Mail(12, "A.TXT") + Mail(12, "B.TXT") + Mail(12, "C.TXT") + Closing("07.08.93"),
            {}, "12 M1.TXT 1993-08-06 4\n12 A.TXT 1993-08-07 6\n12 B.TXT 1993-08-07 7\n12 C.TXT 1993-08-07 8\n",
            "12\t3\t4\t1993-08-07\t4\t0\t0\n"},
        {"a run replaced stays replaced when its re-scan is replaced in turn",
            Mail(12, "A.TXT") + Mail(12, "B.TXT") + Closing("05.08.93") + Mail(12, "B.TXT") + Mail(12, "C.TXT") +
                Closing("06.08.93") + Mail(12, "C.TXT") + Mail(12, "D.TXT") + Closing("07.08.93"),
            {}, "12 C.TXT 1993-08-07 7\n12 D.TXT 1993-08-07 8\n", "12\t3\t2\t1993-08-07\t2\t0\t0\n"},
        {"one shared name is a re-scan: the names are compared byte for byte",
            Mail(12, "A.TXT") + Mail(12, "B.TXT") + Closing("05.08.93") + Mail(12, "a.txt") + Mail(12, "B.TXT") +
                Closing("06.08.93"),
            {}, "12 a.txt 1993-08-06 4\n12 B.TXT 1993-08-06 5\n", "12\t2\t2\t1993-08-06\t2\t0\t0\n"},
        {"a stopped run between parts counts for nothing and replaces nothing",
            Mail(12, "A.TXT") + Closing("05.08.93") + Mail(12, "A.TXT") + Mail(12, "M1.TXT") + Mail(13, "X.TXT") +
                Closing("06.08.93") + Mail(12, "M2.TXT") + Closing("07.08.93"),
            {}, "12 A.TXT 1993-08-05 1\n13 X.TXT 1993-08-06 5\n12 M2.TXT 1993-08-07 7\n",
            "12\t3\t2\t1993-08-07\t2\t0\t0\n13\t1\t1\t1993-08-06\t1\t0\t0\n"},
        {"parts of two disks by turns, each disk its own",
            Mail(12, "A.TXT") + Closing("05.08.93") + Mail(13, "A.TXT") + Closing("05.08.93") + Mail(12, "M.TXT") +
                Closing("06.08.93") + Mail(13, "A.TXT") + Closing("06.08.93"),
            {}, "12 A.TXT 1993-08-05 1\n12 M.TXT 1993-08-06 5\n13 A.TXT 1993-08-06 7\n",
            "12\t2\t2\t1993-08-06\t2\t0\t0\n13\t2\t1\t1993-08-06\t1\t0\t0\n"},
        {"a five-digit disk in parts", Mail(12345, "A.TXT") + Closing() + Mail(12345, "M.TXT") + Closing("06.08.93"),
            {}, "12345 A.TXT 1993-08-05 1\n12345 M.TXT 1993-08-06 3\n", "12345\t2\t2\t1993-08-06\t2\t0\t0\n"},
        {"--disks with a condition only an older run meets: no row",
            Mail(12, "A.TXT", "eins") + Mail(12, "B.TXT", "zwei") + Closing("05.08.93") + Mail(12, "A.TXT", "eins") +
                Closing("06.08.93"),
            {"zwei"}, "", ""},
    };
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    for (const auto& c : cases) {
        WriteBytes(catalogue, c.catalogue);
        std::vector<std::string> latest = {"-c", catalogue, "--latest", "--format", "tsv"};
        latest.insert(latest.end(), c.condition.begin(), c.condition.end());
        ProcessResult shown = Find(latest);
        EXPECT_EQ(shown.exit_status, c.latest.empty() ? 1 : 0) << c.name << ": " << shown.errors;
        EXPECT_EQ(TsvColumns(shown.output, {"disk", "name", "run_date", "line"}), c.latest) << c.name;
        std::vector<std::string> disks = {"-c", catalogue, "--disks", "--format", "tsv"};
        disks.insert(disks.end(), c.condition.begin(), c.condition.end());
        ProcessResult rows = Find(disks);
        std::string header = "disk\truns\tentries\trun_date\tmail\tjas\tcluster\n";
        EXPECT_EQ(rows.output, c.disks.empty() ? "" : header + c.disks) << c.name;
        // The same from a pipe, read once and kept.
        EXPECT_EQ(Find({"-c", "-", "--latest", "--format", "tsv"}, c.catalogue).output,
            Find({"-c", catalogue, "--latest", "--format", "tsv"}).output)
            << c.name;
    }
}

TEST(FindRuns, EveryRunShowsWithoutLatestAndOnlyFinishedOnesHaveADate)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    WriteBytes(catalogue, Mail(12, "A.TXT") + Mail(12, "B.TXT") + Mail(12, "A.TXT") + Closing());
    ProcessResult shown = Find({"-c", catalogue, "--format", "tsv"});
    EXPECT_EQ(TsvColumns(shown.output, {"name", "run_date", "line"}), "A.TXT  1\nB.TXT  2\nA.TXT 1993-08-05 3\n");
}

// A file is mapped 2 MiB at a time, each window handed up to its last LF.
constexpr std::size_t MappedWindow = std::size_t {2} << 20;

std::string Entries(int disk, int from, int count, const std::string& subject = "text")
{
    std::string text;
    for (int i = from; i < from + count; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "M%d.TXT", i);
        text += Mail(disk, name, i % 700 == 0 ? subject + " rare" : subject);
    }
    return text;
}

// The answer of query (its -c - the pipe) with piped_file piped in: two
// passes, the runs learnt first. Standard input is named as named.
ProcessResult PipedAnswer(const std::string& piped_file, const std::vector<std::string>& query,
    const std::string& named, const std::vector<std::string>& environment = {})
{
    ProcessOptions options;
    options.arguments = {"/bin/sh", "-c", "cat \"$0\" | \"$@\"", piped_file, MIRVEL_FIND_EXECUTABLE};
    options.arguments.insert(options.arguments.end(), query.begin(), query.end());
    options.environment = environment;
    ProcessResult answer = RunProgram(options);
    for (auto [shown, name] : {std::pair {&answer.output, "(standard input)"}, {&answer.errors, "standard input"}}) {
        for (std::size_t at = 0; (at = shown->find(name, at)) != std::string::npos; at += named.size())
            shown->replace(at, std::strlen(name), named);
    }
    return answer;
}

void ExpectSameAnswer(const ProcessResult& read_once, const ProcessResult& read_twice, const std::string& context)
{
    EXPECT_EQ(read_once.exit_status, 0) << context << ": " << read_once.errors;
    EXPECT_EQ(read_once.exit_status, read_twice.exit_status) << context;
    EXPECT_EQ(read_once.errors, read_twice.errors) << context;
    EXPECT_FALSE(read_once.output.empty()) << context;
    EXPECT_TRUE(read_once.output == read_twice.output) << context;
}

const std::vector<std::vector<std::string>> RunDateQueries = {
    {"--format", "jsonl"},
    {"--format", "csv", "rare"},
    {"--format", "tsv", "--kind", "mail", "--name", "M1*"},
};

// Run dates alone need no first pass over a file: its entries wait for
// their run's closing line, or where a run is too long to wait for or goes
// on past what is mapped at once, the rest of it is read ahead. A pipe is
// still read twice, its runs learnt first: the two must agree.
TEST(FindRuns, RunDatesReadOnceFromAFileAreThoseOfTwoPassesOverAPipe)
{
    // Small runs of two disks by turns, each closed, to size bytes: one of
    // them stands across the end of every window of the file.
    auto small_runs = [&](std::size_t size) {
        std::string text;
        for (int run = 0; text.size() < size; ++run) {
            char date[] = "01.08.93";
            date[1] = static_cast<char>('1' + run % 9);
            text += Entries(20 + run % 2, run * 10, 7) + (run % 5 == 4 ? "" : Closing(date));
        }
        return text;
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a stopped run, its re-scan, a day that does not exist, an unfinished run",
            Entries(1, 0, 3) + Entries(1, 0, 4) + Closing() + Entries(2, 0, 2) + Closing("31.02.93") +
                Closing("07.08.93") + Entries(3, 0, 2) + "not an entry\r\n" + Entries(3, 2, 2)},
        {"a run longer than its entries may wait", Entries(4, 0, 3000) + Closing("06.08.93") + Entries(5, 0, 2)},
        {"a long run stopped, then unfinished ones", Entries(4, 0, 2500) + Entries(6, 0, 1100) + Entries(7, 0, 3)},
        {"a run over the end of a window", Entries(8, 0, 40'000) + Closing("08.08.93") + Entries(9, 0, 5) + Closing()},
        {"small runs over every window's end", small_runs(5 << 20)},
        {"CR CR LF, a Ctrl-Z, no LF at the end",
            Entries(10, 0, 2) + "----- Fr 06.08.93 -----\r\r\n" + Mail(11, "LAST.TXT").substr(0, 70) + "\x1a"},
    };
    TemporaryDirectory directory;
    const std::string catalogue = directory / "afu.txt";
    for (const auto& c : cases) {
        WriteBytes(catalogue, c.text);
        for (const auto& query : RunDateQueries) {
            std::vector<std::string> arguments = {"-c", catalogue};
            arguments.insert(arguments.end(), query.begin(), query.end());
            std::vector<std::string> piped = {"-c", "-"};
            piped.insert(piped.end(), query.begin(), query.end());
            ExpectSameAnswer(
                Find(arguments), PipedAnswer(catalogue, piped, catalogue), std::string(c.name) + ": " + query.back());
        }
    }
}

// A run at each window's end, its lines placed so that the window ends
// just where its entries wait in a way of their own: the 1,024th waiting
// entry the last of a window, a closing line, a stopped run's new first
// entry or a re-scan's first line the first of the next, long lines in a
// waiting run, five-digit disks. Lines that are no entries fill up to
// each window's end; they end no run, so each run ends before it.
const std::string& RunsAtWindowEnds()
{
    static const std::string text = [] {
        std::string made = Entries(40, 0, 1024) + Closing("09.08.93") + Entries(41, 0, 1025) + Closing("10.08.93");
        std::size_t window = 0;
        // before ends the window; what follows begins the next.
        auto ending_a_window = [&](const std::string& before, const std::string& after) {
            const std::size_t end = ++window * MappedWindow;
            while (made.size() + before.size() < end) {
                std::size_t line = std::min<std::size_t>(end - made.size() - before.size(), 60'000);
                made += std::string(line - 1, 'x') + "\n";
            }
            made += before + after;
        };
        ending_a_window(Entries(1, 0, 1024), Closing("01.08.93"));
        ending_a_window(Entries(2, 0, 1024), Entries(2, 1024, 1) + Closing("02.08.93"));
        ending_a_window(Entries(3, 0, 1023), Closing("03.08.93"));
        ending_a_window(Entries(4, 0, 1025), Closing("04.08.93"));
        ending_a_window(Entries(5, 0, 5), Entries(6, 0, 3) + Closing("05.08.93"));
        ending_a_window(Entries(7, 0, 4), Entries(7, 0, 3) + Closing("06.08.93"));
        ending_a_window(
            Entries(8, 0, 3) + std::string(70'000, 'y') + "\r\n" + Entries(8, 3, 2) + std::string(150'000, 'z'),
            std::string(150'000, 'z') + "\r\n" + Entries(8, 5, 2) + Closing("07.08.93"));
        ending_a_window(Entries(12345, 0, 3),
            Entries(12345, 3, 2) + Closing("31.02.93") + Entries(65535, 0, 2) + "----- Fr 08.08.93 -----\r\r\n" +
                Entries(9, 0, 2));
        made.resize(made.size() - 2); // the last line without its line end
        return made;
    }();
    return text;
}

// Read once from a file however its windows end, or by reads where it
// cannot be mapped, or from a standard input that is the file at an
// offset, or beside another catalogue: the answer of two passes over a
// pipe.
TEST(FindRuns, RunDatesReadOnceAtEveryWindowsEndAreThoseOfTwoPassesOverAPipe)
{
    TemporaryDirectory directory;
    const std::string catalogue = directory / "afu.txt";
    const std::string& text = RunsAtWindowEnds();
    WriteBytes(catalogue, text);
    const std::string other = directory / "other.txt";
    WriteBytes(other, Entries(1, 0, 3) + Closing("11.08.93") + Entries(1, 0, 2));
    // From the middle of a line in the third window on.
    const std::size_t offset = 2 * MappedWindow + 12'345;
    const std::string rest = directory / "rest.txt";
    WriteBytes(rest, text.substr(offset));
    const bool unmappable = Exists("/usr/bin/strace") && EmulatorHides("strace's fault injection").empty();
    for (const auto& query : RunDateQueries) {
        std::vector<std::string> arguments = {"-c", catalogue};
        arguments.insert(arguments.end(), query.begin(), query.end());
        std::vector<std::string> piped = {"-c", "-"};
        piped.insert(piped.end(), query.begin(), query.end());
        const ProcessResult read_twice = PipedAnswer(catalogue, piped, catalogue);
        ExpectSameAnswer(Find(arguments), read_twice, "mapped: " + query.back());
        if (unmappable) {
            ProcessOptions options;
            options.arguments = {"/usr/bin/strace", "-o", "/dev/null", "-P", catalogue, "-e", "trace=mmap", "-e",
                "inject=mmap:error=ENODEV", MIRVEL_FIND_EXECUTABLE};
            options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
            options.environment = {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
            ExpectSameAnswer(RunProgram(options), read_twice, "not mapped: " + query.back());
        }
        ProcessOptions at_offset;
        at_offset.arguments = {"/bin/sh", "-c",
            "{ head -c " + std::to_string(offset) + " >/dev/null; \"$@\"; } < \"$0\"", catalogue,
            MIRVEL_FIND_EXECUTABLE};
        at_offset.arguments.insert(at_offset.arguments.end(), piped.begin(), piped.end());
        ExpectSameAnswer(
            RunProgram(at_offset), PipedAnswer(rest, piped, "standard input"), "at an offset: " + query.back());
        std::vector<std::string> two = {"-c", catalogue, "-c", other};
        two.insert(two.end(), query.begin(), query.end());
        std::vector<std::string> two_piped = {"-c", "-", "-c", other};
        two_piped.insert(two_piped.end(), query.begin(), query.end());
        ExpectSameAnswer(Find(two), PipedAnswer(catalogue, two_piped, catalogue), "two catalogues: " + query.back());
    }
    // The texts of a stopped run, of the run after it and of a re-scan,
    // each over a window's end, shown after their entries.
    for (const std::string disk : {"disk05", "disk06", "disk07"}) {
        std::filesystem::create_directories(directory / disk);
        for (int i = 0; i < 5; ++i)
            WriteBytes(
                directory / disk + "/M" + std::to_string(i) + ".TXT", disk + " text " + std::to_string(i) + "\r\n");
    }
    const std::vector<std::string> environment = {"LANG=C.UTF-8", "MIRVEL_DISK_PATH=" + directory / "disk%02d"};
    const std::vector<std::string> show = {"--show", "--format", "jsonl", "--disk", "5-7"};
    std::vector<std::string> arguments = {"-c", catalogue};
    arguments.insert(arguments.end(), show.begin(), show.end());
    std::vector<std::string> piped = {"-c", "-"};
    piped.insert(piped.end(), show.begin(), show.end());
    ExpectSameAnswer(
        RunMirvelFind(arguments, "", environment), PipedAnswer(catalogue, piped, catalogue, environment), "--show");
}

TEST(FindRuns, AStandardInputAtAnOffsetIsReadFromThereOnEveryPass)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    WriteBytes(catalogue, Mail(12, "OLD.TXT") + Closing() + Mail(13, "NEW.TXT") + Closing("06.08.93"));
    ProcessOptions options;
    options.arguments = {"/bin/sh", "-c", "{ head -n 2 >/dev/null; \"$@\" -c - --latest --format tsv; } < \"$0\"",
        catalogue, MIRVEL_FIND_EXECUTABLE};
    ProcessResult shown = RunProgram(options);
    EXPECT_EQ(shown.exit_status, 0) << shown.errors;
    EXPECT_EQ(TsvColumns(shown.output, {"disk", "name", "run_date", "line"}), "13 NEW.TXT 1993-08-06 1\n");
}

class FindDuringRunsTest : public CatalogueRunTest {
protected:
    void AddMessages(int count)
    {
        for (int file = 0; file < count; ++file)
            AddSource(MessageName(file),
                Lines("QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 12:34z  #4711 AMSAT  2345 Bytes",
                    "Datei " + std::to_string(file)));
    }

    ProcessOptions MirvelOptions(const std::string& input) const
    {
        ProcessOptions options;
        options.arguments = {MIRVEL_EXECUTABLE, "/S" + source, "/D" + catalogue};
        options.input = input;
        options.environment = PinnedDate();
        options.working_directory = working_directory;
        return options;
    }
};

TEST_F(FindDuringRunsTest, AStoppedRunAndItsReScanAreTwoRuns)
{
    constexpr int Files = 3000;
    AddMessages(Files);
    ProcessOptions stopped = MirvelOptions("12\n");
    stopped.interrupt_signal = SIGTERM;
    stopped.interrupt_when = [](const std::string& output) {
        return std::count(output.begin(), output.end(), '\n') > 1000;
    };
    ProcessResult first = RunProgram(stopped);
    ASSERT_EQ(first.signal, SIGTERM) << "the run was stopped half way";
    std::string written = Catalogue();
    std::size_t stopped_entries = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
    ASSERT_GT(stopped_entries, 0u);
    ASSERT_LT(stopped_entries, static_cast<std::size_t>(Files));
    ASSERT_EQ(RunProgram(MirvelOptions("12\n")).exit_status, 0);

    ProcessResult latest = Find({"-c", catalogue, "--latest", "--count"});
    EXPECT_EQ(latest.output, std::to_string(Files) + "\n") << "the re-scan alone";
    ProcessResult disks = Find({"-c", catalogue, "--disks", "--format", "tsv"});
    EXPECT_EQ(disks.output,
        "disk\truns\tentries\trun_date\tmail\tjas\tcluster\n12\t2\t" + std::to_string(Files) + "\t2004-03-07\t" +
            std::to_string(Files) + "\t0\t0\n");
    ProcessResult dates = Find({"-c", catalogue, "--format", "tsv"});
    std::string run_dates = TsvColumns(dates.output, {"run_date"});
    EXPECT_EQ(static_cast<std::size_t>(std::count(run_dates.begin(), run_dates.end(), '\n')), stopped_entries + Files);
    std::size_t undated = 0, dated = 0;
    std::istringstream lines(run_dates);
    for (std::string line; std::getline(lines, line);)
        ++(line.empty() ? undated : line == "2004-03-07" ? dated : undated);
    EXPECT_EQ(undated, stopped_entries) << "the stopped run has no date";
    EXPECT_EQ(dated, static_cast<std::size_t>(Files));
}

TEST_F(FindDuringRunsTest, AQueryDuringASlowRunWaitsForItAndCountsItWhole)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed (Debian package strace)";
    if (std::string hidden = EmulatorHides("strace's delay of each open"); !hidden.empty())
        GTEST_SKIP() << hidden;
    constexpr int Files = 400;
    AddMessages(Files);
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions slow = MirvelOptions("12\n");
    // Every open waits a millisecond: the walk takes the better part of a second.
    slow.arguments.insert(slow.arguments.begin(),
        {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=openat", "-e",
            "inject=openat:delay_enter=1000"});
    // The leak checker cannot work under a tracer.
    slow.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
    ProcessResult run;
    std::thread runner([&] { run = RunProgram(slow); });
    // Wait until the run has written entries: it holds the lock then.
    std::size_t size_then = OldCatalogue.size();
    for (int waited = 0; waited < 10000 && size_then <= OldCatalogue.size(); waited += 5) {
        usleep(5000);
        size_then = ReadBytes(catalogue).size();
    }
    ProcessResult disks = Find({"-c", catalogue, "--disks", "--format", "tsv"});
    runner.join();
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    std::string written = Catalogue();
    ASSERT_LT(size_then, written.size()) << "the query began while the run was writing";
    EXPECT_EQ(disks.exit_status, 0) << disks.errors;
    EXPECT_EQ(disks.output,
        "disk\truns\tentries\trun_date\tmail\tjas\tcluster\n"
        "1\t1\t1\t1993-08-05\t1\t0\t0\n"
        "12\t1\t" +
            std::to_string(Files) + "\t2004-03-07\t" + std::to_string(Files) + "\t0\t0\n");
}

TEST_F(FindDuringRunsTest, ARunIsNotHeldUpByAQueryWhoseOutputWaits)
{
    // Far more answer than a pipe holds.
    std::string old;
    for (int entry = 0; entry < 5000; ++entry)
        old += Mail(1, MessageName(entry));
    WriteBytes(catalogue, old + Closing());
    AddMessages(3);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    pid_t query = fork();
    if (query == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        ExecProgram({MIRVEL_FIND_EXECUTABLE, "-c", catalogue});
    }
    close(output[1]);
    usleep(300000); // the query fills the pipe and waits
    ProcessOptions options = MirvelOptions("12\n");
    options.timeout_ms = 10000;
    ProcessResult run = RunProgram(options);
    EXPECT_FALSE(run.timed_out) << "the run waited for the query";
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    int status = 0;
    EXPECT_EQ(waitpid(query, &status, WNOHANG), 0) << "the query still waits on its output";
    kill(query, SIGKILL);
    waitpid(query, &status, 0);
    close(output[0]);
}

} // namespace

} // namespace mirvel
