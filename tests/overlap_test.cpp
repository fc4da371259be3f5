// Runs that overlap on one catalogue, and a real diskette image.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "run_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

constexpr int ParallelRuns = 8;
constexpr int FilesPerRun = 2000;

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start) + "<torn>");
    return lines;
}

class OverlappingRunsTest : public CatalogueRunTest {
protected:
    void SetUp() override
    {
        CatalogueRunTest::SetUp();
        if (IsSkipped())
            return;
        chmod(directory.path.c_str(), 0777);
        for (int run = 1; run <= ParallelRuns; ++run) {
            std::string disk = directory / ("disk" + std::to_string(run));
            mkdir(disk.c_str(), 0755);
            for (int file = 0; file < FilesPerRun; ++file)
                WriteBytes(disk + "/M" + std::to_string(file) + ".TXT",
                    "QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 1234z #4711 123 Bytes\r\nRun " + std::to_string(run) +
                        " file " + std::to_string(file) + "\r\n");
        }
    }

    // Starts every run at once and waits for all of them.
    std::vector<ProcessResult> RunAllAtOnce(bool unprivileged)
    {
        std::vector<ProcessResult> results(ParallelRuns);
        std::vector<std::thread> runs;
        for (int run = 1; run <= ParallelRuns; ++run) {
            runs.emplace_back([&, run] {
                ProcessOptions options;
                options.input = std::to_string(run) + "\n";
                std::vector<std::string> command = {
                    MIRVEL_EXECUTABLE, "/S" + directory / ("disk" + std::to_string(run)), "/D" + catalogue};
                if (unprivileged) {
                    options.arguments = AsUnprivilegedUser(command, PinnedDate());
                } else {
                    options.arguments = command;
                    options.environment = PinnedDate();
                }
                options.timeout_ms = 120000;
                results[static_cast<std::size_t>(run - 1)] = RunProgram(options);
            });
        }
        for (auto& run : runs)
            run.join();
        return results;
    }

    // The old bytes, then each run's entries together and ended by its own
    // closing line: no line lost, torn or spliced.
    void ExpectEveryRunWhole(const std::string& old, const std::string& context)
    {
        std::string written = Catalogue();
        ASSERT_EQ(written.substr(0, old.size()), old) << context;
        EXPECT_EQ(written.find('\0'), std::string::npos) << context << ": a NUL byte";
        std::vector<std::string> lines = SplitLines(written.substr(old.size()));
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(ParallelRuns * (FilesPerRun + 1))) << context;
        std::vector<bool> seen(ParallelRuns + 1, false);
        for (std::size_t block = 0; block < static_cast<std::size_t>(ParallelRuns); ++block) {
            std::size_t first = block * (FilesPerRun + 1);
            int disk = std::stoi(lines[first].substr(0, 4));
            ASSERT_TRUE(disk >= 1 && disk <= ParallelRuns && !seen[static_cast<std::size_t>(disk)]) << context;
            seen[static_cast<std::size_t>(disk)] = true;
            std::string run_text = "Run " + std::to_string(disk) + " file ";
            for (std::size_t i = first; i < first + FilesPerRun; ++i) {
                ASSERT_EQ(lines[i].substr(0, 5), lines[first].substr(0, 5)) << context << ": line " << i;
                ASSERT_NE(lines[i].find(run_text), std::string::npos) << context << ": " << lines[i];
            }
            EXPECT_EQ(lines[first + FilesPerRun] + "\r\n", PinnedClosingLine) << context;
        }
    }
};

TEST_F(OverlappingRunsTest, EightRunsAtOnceEachAddExactlyTheirOwnLines)
{
    const struct {
        const char* name;
        bool unprivileged;
        bool catalogue_exists; // otherwise every run finds none and one creates it
    } cases[] = {
        {"as root, on an old catalogue", false, true},
        {"as root, no catalogue yet", false, false},
        {"as an unprivileged user, on an old catalogue", true, true},
        {"as an unprivileged user, no catalogue yet", true, false},
    };
    for (const auto& c : cases) {
        if (c.unprivileged && (geteuid() != 0 || !UnprivilegedUserMissing().empty()))
            continue; // as root in CI
        for (int round = 0; round < 3; ++round) {
            std::string context = std::string(c.name) + ", round " + std::to_string(round);
            unlink(catalogue.c_str());
            std::string old = c.catalogue_exists ? OldCatalogue : "";
            if (c.catalogue_exists) {
                WriteBytes(catalogue, old);
                chmod(catalogue.c_str(), 0444);
                if (c.unprivileged)
                    ASSERT_EQ(chown(catalogue.c_str(), 65534, 65534), 0) << context;
            }
            for (const ProcessResult& result : RunAllAtOnce(c.unprivileged))
                ASSERT_EQ(result.exit_status, 0) << context << ": " << result.output.substr(result.output.size() - 40);
            ExpectEveryRunWhole(old, context);
            EXPECT_EQ(PermissionBits(catalogue) & 0222u, 0u) << context << ": read-only after the last run";
        }
    }
}

// Two runs that both find no catalogue, one held up by strace at a chosen
// call on the catalogue, so that the other one's steps fall between two of
// its own.
class CatalogueOpeningTest : public CatalogueRunTest {
protected:
    void SetUp() override
    {
        CatalogueRunTest::SetUp();
        if (!IsSkipped() && access("/usr/bin/strace", X_OK) != 0)
            GTEST_SKIP() << "strace is not installed (Debian package strace)";
        if (std::string hidden = EmulatorHides("strace's hold on a chosen call"); !IsSkipped() && !hidden.empty())
            GTEST_SKIP() << hidden;
    }

    void MakeDisk(const std::string& disk, int files, int run)
    {
        mkdir(disk.c_str(), 0755);
        for (int file = 0; file < files; ++file)
            WriteBytes(disk + "/M" + std::to_string(file) + ".TXT",
                "QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 1234z #4711 123 Bytes\r\nRun " + std::to_string(run) + " file " +
                    std::to_string(file) + "\r\n");
    }

    // mirvel on disk under strace, its catalogue calls (or those that
    // selection names) logged to log and delayed as the injections say.
    ProcessOptions Traced(const std::string& disk, const std::string& log, const std::vector<std::string>& injections,
        const std::string& selection = "")
    {
        ProcessOptions options;
        options.arguments = {"/usr/bin/strace", "-qq", "-o", log};
        if (selection.empty())
            options.arguments.insert(options.arguments.end(), {"-P", catalogue});
        else
            options.arguments.insert(options.arguments.end(), {"-e", "trace=" + selection});
        for (const auto& injection : injections) {
            options.arguments.push_back("-e");
            options.arguments.push_back("inject=" + injection);
        }
        options.arguments.insert(options.arguments.end(), {MIRVEL_EXECUTABLE, "/S" + disk, "/D" + catalogue});
        // The leak check cannot work under ptrace.
        options.environment = PinnedDateAnd({"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
        return options;
    }

    // Whether the traced run found no file at its lock, and then a file at
    // its open: the other run made it in between.
    static bool OpenedAFileMadeMeanwhile(const std::string& log)
    {
        std::istringstream calls(log);
        std::string first_call, line, first_open;
        std::getline(calls, first_call);
        while (first_open.empty() && std::getline(calls, line)) {
            if (line.rfind("openat(", 0) == 0)
                first_open = line;
        }
        return first_call.find("ENOENT") != std::string::npos && !first_open.empty() &&
            first_open.find("ENOENT") == std::string::npos;
    }

    // Each run's lines together, in this order, each ended by its closing
    // line; a run given with no closing line (false) was stopped after its
    // entries.
    void ExpectRunsInTurn(const std::vector<std::tuple<std::string, int, bool>>& runs)
    {
        std::vector<std::string> lines = SplitLines(Catalogue());
        std::size_t expected = 0;
        for (const auto& [disk, files, closed] : runs)
            expected += static_cast<std::size_t>(files) + (closed ? 1 : 0);
        ASSERT_EQ(lines.size(), expected);
        std::size_t line = 0;
        for (const auto& [disk, files, closed] : runs) {
            for (int file = 0; file < files; ++file, ++line)
                EXPECT_EQ(lines[line].substr(0, 5), disk + " ") << "line " << line << ": " << lines[line];
            if (closed)
                EXPECT_EQ(lines[line++] + "\r\n", PinnedClosingLine);
        }
    }

    const std::string first_disk = directory / "first";
    const std::string second_disk = directory / "second";
    const std::string first_log = directory / "first.log";
    const std::string second_log = directory / "second.log";
};

// A run that finds no catalogue to lock, and then opens the one another run
// has just made, waits for that run on the file it opened. Its first open of
// the catalogue is held up for a second, while the other run creates the
// file and walks its disk slowly, every open delayed: without the lock on
// the opened file the late run would write into the middle of the other
// run's lines.
TEST_F(CatalogueOpeningTest, ARunThatOpensACatalogueMadeMeanwhileWaitsForItsMaker)
{
    constexpr int MakerFiles = 100;
    constexpr int LateFiles = 20;
    MakeDisk(first_disk, MakerFiles, 2);
    MakeDisk(second_disk, LateFiles, 1);
    // On a machine too busy for the window the runs are tried again.
    bool window_met = false;
    ProcessResult late, maker;
    for (int attempt = 0; attempt < 3 && !window_met; ++attempt) {
        unlink(catalogue.c_str());
        std::thread late_run([&] {
            ProcessOptions options = Traced(second_disk, second_log, {"openat:delay_enter=1000000:when=1"});
            options.input = "1\n";
            options.errors_to_terminal = true; // where the run says that it waits
            late = RunProgram(options);
        });
        // Every open of the maker's walk is slowed, not only the catalogue's.
        ProcessOptions options = Traced(first_disk, "/dev/null", {"openat:delay_enter=20000"}, "openat");
        options.input = "2\n";
        options.input_delay_ms = 300; // after the late run has looked for a file to lock
        maker = RunProgram(options);
        late_run.join();
        window_met = OpenedAFileMadeMeanwhile(ReadBytes(second_log));
    }
    ASSERT_TRUE(window_met) << "the late run never opened a catalogue made after its lock attempt";
    ASSERT_EQ(maker.exit_status, 0) << maker.errors;
    ASSERT_EQ(late.exit_status, 0) << late.errors;
    const std::string waiting = "mirvel: waiting for another run on " + catalogue;
    EXPECT_NE(late.errors.find(waiting), std::string::npos) << late.errors;
    EXPECT_EQ(late.errors.find(waiting), late.errors.rfind(waiting)) << "said once: " << late.errors;
    ExpectRunsInTurn({{"0002", MakerFiles, true}, {"0001", LateFiles, true}});
}

// The run that created the catalogue is stopped while it waits for the lock
// that a run which found the new file first holds: the stop must leave that
// run's lines alone, though this run meant to write from offset 0. The
// creator's lock is held up for a second, and the finder's first open of the
// catalogue until after the create, its writes slowed so that it is still
// writing when the creator is stopped.
TEST_F(CatalogueOpeningTest, ACreatorStoppedWhileWaitingLeavesTheLinesOfTheRunThatFoundItsFile)
{
    constexpr int FinderFiles = 100;
    MakeDisk(first_disk, 10, 1);
    MakeDisk(second_disk, FinderFiles, 2);
    bool window_met = false;
    ProcessResult creator, finder;
    for (int attempt = 0; attempt < 3 && !window_met; ++attempt) {
        unlink(catalogue.c_str());
        std::thread finder_run([&] {
            ProcessOptions options =
                Traced(second_disk, second_log, {"openat:delay_enter=600000:when=1", "write:delay_enter=50000"});
            options.input = "2\n";
            finder = RunProgram(options);
        });
        ProcessOptions options = Traced(first_disk, first_log, {"flock:delay_enter=1000000:when=1"});
        options.input = "1\n";
        options.input_delay_ms = 200; // after the finder has looked for a file to lock
        const auto started = std::chrono::steady_clock::now();
        options.interrupt_when = [&](const std::string&) {
            return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(2000);
        };
        options.interrupt_signal = SIGTERM;
        options.signal_group = true; // strace holds the signal back; mirvel gets it
        creator = RunProgram(options);
        finder_run.join();
        std::string creator_log = ReadBytes(first_log);
        // The creator made the file, found it locked, and was stopped waiting.
        window_met = OpenedAFileMadeMeanwhile(ReadBytes(second_log)) &&
            creator_log.find("O_CREAT|O_EXCL") != std::string::npos &&
            creator_log.find("EAGAIN") != std::string::npos && creator_log.find("--- SIGTERM") != std::string::npos;
    }
    ASSERT_TRUE(window_met) << "the creator was never stopped while the finder held the lock:\n"
                            << ReadBytes(first_log);
    EXPECT_EQ(creator.signal, SIGTERM);
    ASSERT_EQ(finder.exit_status, 0) << finder.errors;
    ExpectRunsInTurn({{"0002", FinderFiles, true}});
}

// The run that created the catalogue is overtaken by a run that found the
// new file first, and writes its own run after that one's lines: with the
// attributes of an ordinary run (the other run made the file read-only
// again), and at the end of the file, so that the disk full that stops it
// after its first lines cuts back to its own last whole line and leaves the
// other run's lines whole. The creator's lock is held up for a second, the
// finder's first open of the catalogue until after the create.
TEST_F(CatalogueOpeningTest, AnOvertakenCreatorStoppedAfterItsFirstLinesLeavesTheOtherRunsLinesWhole)
{
    constexpr int FinderFiles = 100;
    constexpr int CreatorFiles = 10;
    MakeDisk(first_disk, CreatorFiles, 1);
    MakeDisk(second_disk, FinderFiles, 2);
    bool window_met = false;
    ProcessResult creator, finder;
    for (int attempt = 0; attempt < 3 && !window_met; ++attempt) {
        chmod(catalogue.c_str(), 0644);
        unlink(catalogue.c_str());
        std::thread finder_run([&] {
            ProcessOptions options = Traced(second_disk, second_log, {"openat:delay_enter=600000:when=1"});
            options.input = "2\n";
            finder = RunProgram(options);
        });
        // The creator's second block to the catalogue finds the disk full.
        ProcessOptions options =
            Traced(first_disk, first_log, {"flock:delay_enter=1000000:when=1", "write:error=ENOSPC:when=2"});
        options.input = "1\n";
        options.input_delay_ms = 200; // after the finder has looked for a file to lock
        creator = RunProgram(options);
        finder_run.join();
        window_met = OpenedAFileMadeMeanwhile(ReadBytes(second_log)) &&
            ReadBytes(first_log).find("O_CREAT|O_EXCL") != std::string::npos && Catalogue().rfind("0002 ", 0) == 0;
    }
    ASSERT_TRUE(window_met) << "the finder never overtook the creator:\n" << ReadBytes(first_log);
    ASSERT_EQ(finder.exit_status, 0) << finder.errors;
    EXPECT_EQ(creator.exit_status, 101) << creator.output;
    // The creator's first block held its first line whole.
    ExpectRunsInTurn({{"0002", FinderFiles, true}, {"0001", 1, false}});
    EXPECT_NE(PermissionBits(catalogue) & 0200u, 0u) << "the creator's run left the file as it wrote it";
}

// A 1.44 MB FAT12 diskette image with the example disk on it, mounted
// read-only through FUSE: the entries are those of the example directory,
// in the image's own order.
TEST_F(CatalogueRunTest, AFloppyImageIsCataloguedLikeTheDirectory)
{
    for (const char* tool : {"/usr/bin/mformat", "/usr/bin/mcopy", "/usr/bin/fusefat"}) {
        if (access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed (Debian packages mtools, fusefat)";
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "FUSE is not available here (/dev/fuse)";
    std::string image = directory / "disk.img";
    std::string mounted = directory / "mnt";
    mkdir(mounted.c_str(), 0755);
    auto run_tool = [&](std::vector<std::string> arguments) {
        ProcessOptions options;
        options.arguments = std::move(arguments);
        options.environment = {"MTOOLS_SKIP_CHECK=1"};
        return RunProgram(options);
    };
    ASSERT_EQ(run_tool({"/usr/bin/mformat", "-i", image, "-C", "-f", "1440", "::"}).exit_status, 0);
    std::vector<std::string> names = VisibleNamesIn(MIRVEL_EXAMPLES_DIRECTORY);
    ASSERT_FALSE(names.empty());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        ProcessResult copied = run_tool(
            {"/usr/bin/mcopy", "-i", image, std::string(MIRVEL_EXAMPLES_DIRECTORY) + "/" + name, "::/" + name});
        ASSERT_EQ(copied.exit_status, 0) << copied.errors;
    }
    ProcessResult mount_result = run_tool({"/usr/bin/fusefat", "-o", "ro", image, mounted});
    if (mount_result.exit_status != 0)
        GTEST_SKIP() << "fusefat cannot mount here: " << mount_result.errors;
    ProcessResult from_image = RunWith("12\n", {"/S" + mounted, "/D" + catalogue});
    std::string image_catalogue = Catalogue();
    // The image's directory order, as the mounted file system lists it.
    std::vector<std::string> image_order = VisibleNamesIn(mounted);
    umount2(mounted.c_str(), MNT_DETACH);
    ASSERT_EQ(from_image.exit_status, 0) << from_image.output;

    std::string expected_echo = Prompt;
    for (const auto& name : image_order) {
        if (name.find(".EXE") == std::string::npos)
            expected_echo += name + "\n";
    }
    EXPECT_EQ(from_image.output, expected_echo);
    EXPECT_EQ(image_order, names) << "mcopy wrote the files in this order";

    // The same lines as the example directory gives, in the image's order.
    unlink(catalogue.c_str());
    ASSERT_EQ(RunWith("12\n", {"/S" + std::string(MIRVEL_EXAMPLES_DIRECTORY), "/D" + catalogue}).exit_status, 0);
    std::vector<std::string> from_directory = SplitLines(Catalogue());
    std::vector<std::string> from_disk_image = SplitLines(image_catalogue);
    ASSERT_EQ(from_disk_image.size(), from_directory.size());
    EXPECT_EQ(from_disk_image.back(), from_directory.back());
    std::vector<std::string> expected_entries;
    for (const auto& name : image_order) {
        for (const auto& line : from_directory) {
            if (line.substr(5, name.size() + 1) == name + " ")
                expected_entries.push_back(line);
        }
    }
    expected_entries.push_back(from_directory.back());
    EXPECT_EQ(from_disk_image, expected_entries);
}

} // namespace

} // namespace mirvel
