// Faults caused for real: full disks, file-size limits, read-only media,
// refused permissions, exhausted file handles, injected I/O errors, keyboard
// breaks and a screen that cannot be written. Whatever happens, the catalogue
// keeps every byte it had before the run and gains only whole lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_fixture.h"

namespace {

using namespace test_support;

TEST_F(FaultTest, AFileSizeLimitAtEveryByteLeavesWholeLines)
{
    const std::string complete = CompleteRun();
    ASSERT_GT(complete.size(), 400u);
    // An old catalogue whose last line lacks its line end gets it from the
    // run, in front of the run's first line and cut away with it.
    const std::string fragment = "0102 S3.TXT       QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AM";
    const struct {
        const char* name;
        std::string old;
        std::string mended;
    } olds[] = {
        {"whole lines", OldCatalogue, ""},
        {"a fragment at its end", OldCatalogue + fragment, "\r\n"},
        {"a lone CR at its end", OldCatalogue + fragment + "\r", "\n"},
    };
    for (const auto& o : olds) {
        const std::string run = o.mended + complete;
        // Past the run's first line and the buffer that carries it, a
        // mended run is cut as any other, and those rooms are swept above:
        // it jumps from there to the room for all of it.
        const std::size_t last_mended_room =
            o.mended.empty() ? std::string::npos : run.find("\r\n", o.mended.size()) + 2 + 128;
        ASSERT_TRUE(o.mended.empty() || last_mended_room < run.size());
        for (std::size_t room = 0; room <= run.size(); room = room == last_mended_room ? run.size() : room + 1) {
            std::string context = std::string(o.name) + ", room for " + std::to_string(room) + " bytes";
            chmod(catalogue.c_str(), 0644);
            WriteBytes(catalogue, o.old);
            ProcessOptions options;
            options.input = "12\n";
            options.limits = {{RLIMIT_FSIZE, o.old.size() + room}};
            ProcessResult result = RunWithOptions(options);
            std::string written = Catalogue();
            if (room == run.size()) {
                EXPECT_EQ(result.exit_status, 0) << context;
                EXPECT_EQ(written, o.old + run) << context;
                continue;
            }
            EXPECT_EQ(result.exit_status, 101) << context;
            EXPECT_TRUE(
                std::regex_match(LastLine(result.output), std::regex("Runtime error 101 at 0040:00[0-9A-F]{2}\\.")))
                << context << ": " << LastLine(result.output);
            // The cut lands on the last line end of the run's own lines that fitted.
            std::size_t fitted = run.rfind("\r\n", room >= 2 ? room - 2 : std::string::npos);
            std::size_t expected_length =
                room >= 2 && fitted != std::string::npos && fitted >= o.mended.size() ? fitted + 2 : 0;
            EXPECT_EQ(written, o.old + run.substr(0, expected_length)) << context;
            EXPECT_NE(PermissionBits(catalogue) & 0200u, 0u) << context << ": a stopped run stays writable";
        }
    }
}

TEST_F(MountedFaultTest, TheDiskFillsDuringTheWalkAndTheClosingLine)
{
    const std::string complete = CompleteRun();
    std::string on_medium = medium + "/afu.txt";
    // The old catalogue ends short of its page by room bytes; every byte
    // after that needs a page the full medium does not have.
    for (std::size_t room = 0; room <= complete.size(); room += 3) {
        std::string context = "room for " + std::to_string(room) + " bytes";
        std::string old = OldCatalogue + std::string(4096 - OldCatalogue.size() - room - 2, 'o') + "\r\n";
        unlink((medium + "/filler").c_str());
        WriteBytes(on_medium, old);
        FillMedium();
        ProcessOptions options;
        options.input = "12\n";
        options.arguments = {"/S" + source, "/D" + on_medium};
        ProcessResult result = RunWithOptions(options);
        std::string written = ReadBytes(on_medium);
        if (room >= complete.size()) {
            EXPECT_EQ(result.exit_status, 0) << context;
            EXPECT_EQ(written, old + complete) << context;
            continue;
        }
        EXPECT_EQ(result.exit_status, 101) << context;
        EXPECT_TRUE(std::regex_match(LastLine(result.output), std::regex("Runtime error 101 at 0040:00[0-9A-F]{2}\\.")))
            << context;
        ExpectOldBytesThenWholeLines(written, old, complete, context);
        // At most the one line that did not fit is missing (an entry is at most 316 bytes).
        EXPECT_GT(written.size() + 316, old.size() + room) << context << ": whole lines that fitted were kept";
    }
}

TEST_F(MountedFaultTest, AReadOnlyMediumIsWriteProtected)
{
    WriteBytes(medium + "/afu.txt", OldCatalogue);
    ASSERT_EQ(mount("tmpfs", medium.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    const struct {
        std::string catalogue;
        std::string message;
    } cases[] = {
        {medium + "/afu.txt", "Runtime error 150 at 003D:0012."},
        {medium + "/new.txt", "Runtime error 150 at 003C:0013."},
    };
    for (const auto& c : cases) {
        ProcessResult result = RunWith("12\n", {"/S" + source, "/D" + c.catalogue});
        EXPECT_EQ(result.exit_status, 150) << c.catalogue;
        EXPECT_EQ(result.output, Prompt + c.message + "\r\n");
    }
    EXPECT_EQ(ReadBytes(medium + "/afu.txt"), OldCatalogue);
}

TEST_F(UnprivilegedFaultTest, PermissionDeniedOnTheCatalogueIsCode5)
{
    // Somebody else's read-only catalogue: it cannot be made writable.
    WriteBytes(catalogue, OldCatalogue);
    chmod(catalogue.c_str(), 0444);
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a catalogue owned by another user";
    ProcessResult result = RunAsUser({"/S" + source, "/D" + catalogue});
    EXPECT_EQ(result.exit_status, 5);
    EXPECT_EQ(result.output, Prompt + "Runtime error 005 at 003D:0012.\r\n");
    EXPECT_EQ(Catalogue(), OldCatalogue);
    EXPECT_EQ(PermissionBits(catalogue), 0444u);

    // A directory the user may not write to: the catalogue cannot be created.
    std::string locked = directory / "locked";
    mkdir(locked.c_str(), 0755);
    ProcessResult create = RunAsUser({"/S" + source, "/D" + locked + "/afu.txt"});
    EXPECT_EQ(create.exit_status, 5);
    EXPECT_EQ(create.output, Prompt + "Runtime error 005 at 003C:0013.\r\n");
}

TEST_F(UnprivilegedFaultTest, PermissionDeniedOnASourceFileStopsWithWholeLines)
{
    std::string echo;
    const std::string complete = CompleteRun(&echo);
    chmod(catalogue.c_str(), 0666);
    // Lock the file echoed third: the entries before it stay.
    std::istringstream names(echo.substr(Prompt.size()));
    std::string name;
    for (int i = 0; i < 3; ++i)
        std::getline(names, name);
    chmod((source + "/" + name).c_str(), 0);
    ProcessResult result = RunAsUser({"/S" + source, "/D" + catalogue});
    EXPECT_EQ(result.exit_status, 5);
    EXPECT_EQ(LastLine(result.output), "Runtime error 005 at 003D:0020.");
    ExpectOldBytesThenWholeLines(Catalogue(), OldCatalogue, complete, "locked " + name);
}

TEST_F(UnprivilegedFaultTest, AnUnreadableSourceDirectoryStopsTheRun)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a directory the unprivileged user cannot read";
    WriteBytes(catalogue, OldCatalogue);
    chmod(catalogue.c_str(), 0666);
    chmod(source.c_str(), 0311);
    ProcessResult result = RunAsUser({"/S" + source, "/D" + catalogue});
    chmod(source.c_str(), 0777);
    EXPECT_EQ(result.exit_status, 5);
    EXPECT_EQ(result.output, Prompt + "Runtime error 005 at 004E:0017.\r\n");
    EXPECT_EQ(Catalogue(), OldCatalogue);
}

TEST_F(FaultTest, TooManyOpenFilesIsCode4)
{
    pin_date = false;
    const std::string complete = CompleteRun();
    // The loader and the date library take some handles first, so the limit
    // is swept: each outcome must be a clean stop with code 4 or a whole run.
    std::set<std::string> stops;
    for (unsigned long handles = 4; handles <= 12; ++handles) {
        WriteBytes(catalogue, OldCatalogue);
        ProcessOptions options;
        options.input = "12\n";
        options.limits = {{RLIMIT_NOFILE, handles}};
        ProcessResult result = RunWithOptions(options);
        std::string context = std::to_string(handles) + " handles";
        if (result.exit_status == 127)
            continue; // too few handles even to load the program
        if (result.exit_status == 0) {
            EXPECT_EQ(Catalogue(), OldCatalogue + complete) << context;
            continue;
        }
        ExpectOldBytesThenWholeLines(Catalogue(), OldCatalogue, complete, context);
        EXPECT_EQ(result.exit_status, 4) << context << result.errors;
        std::string last = LastLine(result.output);
        // A directory that cannot be listed is no quiet end: a disk never
        // read must not be reported as catalogued.
        EXPECT_TRUE(last == "Runtime error 004 at 003D:0012." || last == "Runtime error 004 at 004E:0017." ||
            last == "Runtime error 004 at 003D:0020.")
            << context << ": " << last;
        stops.insert(last);
    }
    EXPECT_EQ(stops.count("Runtime error 004 at 004E:0017."), 1u) << "the source directory ran out of handles";
    EXPECT_EQ(stops.count("Runtime error 004 at 003D:0020."), 1u) << "a source file ran out of handles";
}

TEST_F(InjectedFaultTest, EachFailedCallOnASourceFileOrTheCatalogueStopsTheRunAtItsSite)
{
    enum class Target { Source, Catalogue };
    const struct {
        const char* call;
        const char* error;
        int code;
        Target target;
        const char* pattern; // the fatal message: operation and site
    } cases[] = {
        {"openat", "EMFILE", 4, Target::Source, "Runtime error 004 at 003D:0020\\."},
        {"read", "EIO", 162, Target::Source, "Runtime error 162 at 003F:002[12]\\."},
        {"close", "EIO", 162, Target::Source, "Runtime error 162 at 003E:0023\\."},
        {"write", "EIO", 162, Target::Catalogue, "Runtime error 162 at 0040:00[0-9A-F]{2}\\."},
        {"close", "EIO", 162, Target::Catalogue, "Runtime error 162 at 003E:0016\\."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.error);
        SweepInjections(
            c.call, c.error, c.code,
            [&](const Call& traced) { return c.target == Target::Source ? IsSource(traced) : IsCatalogue(traced); },
            c.pattern);
    }
}

TEST_F(InjectedFaultTest, AnInterruptedWriteIsNotAFailure)
{
    // EINTR is retried; the run completes as if nothing happened.
    const std::string complete = CompleteRun();
    int injected = ForEachSelectedCall(
        "write", [&](const Call& c) { return IsCatalogue(c); },
        [&](int occurrence, const Call&) {
            ProcessResult result = RunInjected("write", occurrence, "EINTR");
            EXPECT_EQ(result.exit_status, 0) << occurrence;
            EXPECT_EQ(Catalogue(), OldCatalogue + complete) << occurrence;
        });
    EXPECT_GT(injected, 0) << "no write to the catalogue was interrupted";
}

TEST_F(InjectedFaultTest, AfterARunKilledMidWriteTheNextRunsEntriesStandOnLinesOfTheirOwn)
{
    // A killed run cannot cut back what it left; the next run ends that
    // fragment with a line end before its own first entry.
    const std::string complete = CompleteRun();
    ASSERT_EQ(RunWith("13\n", {"/S" + source, "/D" + catalogue}).exit_status, 0);
    const std::string next = Catalogue().substr(OldCatalogue.size());
    const auto next_entries = std::count(next.begin(), next.end(), '\n') - 1;
    int killed = ForEachSelectedCall(
        "write", [&](const Call& c) { return IsCatalogue(c); },
        [&](int occurrence, const Call&) {
            std::string context = "killed at write #" + std::to_string(occurrence);
            chmod(catalogue.c_str(), 0644);
            RunInjected("write", occurrence, "signal=SIGKILL");
            const std::string left = Catalogue();
            ASSERT_EQ((OldCatalogue + complete).substr(0, left.size()), left) << context;
            ASSERT_LT(left.size(), (OldCatalogue + complete).size()) << context << ": the run was not killed";
            ASSERT_EQ(RunWith("13\n", {"/S" + source, "/D" + catalogue}).exit_status, 0) << context;
            EXPECT_EQ(Catalogue(), left + (left.back() == '\n' ? "" : "\r\n") + next) << context;
            ProcessResult found = RunMirvelFind({"--count", "--disk", "13", "-c", catalogue});
            EXPECT_EQ(found.output, std::to_string(next_entries) + "\n") << context << ": " << found.errors;
        });
    EXPECT_GT(killed, 1);
}

TEST_F(InjectedFaultTest, AReadErrorOnTheCatalogueTailIsNoFailure)
{
    // The catalogue is read only for the Ctrl-Z rule, which reports nothing:
    // when its tail cannot be read, no Ctrl-Z is found and writing starts at the end.
    const std::string complete = CompleteRun();
    const std::string with_ctrl_z = OldCatalogue + "\x1A";
    int injected = ForEachSelectedCall(
        "pread64", [&](const Call& c) { return IsCatalogue(c); },
        [&](int occurrence, const Call&) {
            ProcessResult result = RunInjected("pread64", occurrence, "EIO", with_ctrl_z);
            EXPECT_EQ(result.exit_status, 0) << result.output;
            EXPECT_EQ(Catalogue(), with_ctrl_z + complete);
        });
    EXPECT_EQ(injected, 1);
}

TEST_F(InjectedFaultTest, NoHandleLeftForTheCatalogue)
{
    SweepInjections(
        "openat", "EMFILE", 4, [&](const Call& c) { return IsCatalogue(c); }, "Runtime error 004 at 003D:0012\\.");
}

TEST_F(InjectedFaultTest, ACatalogueWhoseEndOrKindCannotBeLearntIsNeverOverwritten)
{
    // Writing at offset 0, or a disk file taken for a device, would cost the
    // old entries: the run stops before it writes anything.
    const struct {
        std::string call;
        std::string pattern;
    } cases[] = {
        {"lseek", "Runtime error 162 at 0042:0012\\."},
        {"newfstatat", "Runtime error 162 at 0044:001[29]\\."},
    };
    for (const auto& c : cases) {
        SweepInjections(
            c.call, "EIO", 162, [&](const Call& traced) { return IsCatalogue(traced); }, c.pattern);
        EXPECT_EQ(Catalogue(), OldCatalogue) << c.call;
    }
}

TEST_F(InjectedFaultTest, AListingThatFailsIsNoCompleteRun)
{
    // The first block and the later ones (here the one that finds the end).
    SweepInjections(
        "getdents64", "EIO", 162, [&](const Call& c) { return c.path == source; },
        "Runtime error 162 at 004[EF]:001[78]\\.");
    std::string written = Catalogue();
    EXPECT_EQ(written.find("-----", OldCatalogue.size()), std::string::npos) << "no closing line";
}

TEST_F(InjectedFaultTest, ABreakIsServedAtAnInterruptedOpen)
{
    // Every open of a source file is interrupted, as an open of a FIFO that
    // nobody writes would be: only the break ends it.
    const std::string complete = CompleteRun();
    int open_of_b = 0;
    ForEachSelectedCall(
        "openat", [&](const Call& c) { return c.path == source + "/B.TXT"; },
        [&](int occurrence, const Call&) { open_of_b = occurrence; });
    ASSERT_GT(open_of_b, 0);
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions options;
    options.input = "12\n";
    options.arguments = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=openat", "-e",
        "inject=openat:error=EINTR:when=" + std::to_string(open_of_b) + "+", MIRVEL_EXECUTABLE, "/S" + source,
        "/D" + catalogue};
    options.environment = {SanitizerOptions};
    options.interrupt_when = [](const std::string& output) { return output.find("B.TXT\n") != std::string::npos; };
    // strace itself holds the signal back; mirvel gets it.
    options.signal_group = true;
    options.timeout_ms = 10000;
    ProcessResult result = RunProgram(options);
    EXPECT_FALSE(result.timed_out) << "the interrupted open was retried for ever";
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(result.output.substr(result.output.size() - 9), "B.TXT\n^C\n");
    ExpectOldBytesThenWholeLines(Catalogue(), OldCatalogue, complete, "break at an open");
}

TEST_F(InjectedFaultTest, AKeyboardReadError)
{
    SweepInjections(
        "read", "EIO", 162, [](const Call& c) { return c.fd == 0; }, "Runtime error 162 at 003F:0011\\.");
    EXPECT_EQ(Catalogue(), OldCatalogue);
}

TEST_F(FaultTest, ABreakAtThePromptLeavesTheCatalogueUntouched)
{
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions options;
    options.interrupt_when = [](const std::string& output) { return output.find("?  ") != std::string::npos; };
    options.input_after_interrupt = "12\n";
    ProcessResult result = RunWithOptions(options);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(result.output, "\nNummer der Diskette ?  ^C\n");
    EXPECT_EQ(Catalogue(), OldCatalogue);
}

TEST_F(FaultTest, ABreakIgnoredAtTheStartStaysIgnored)
{
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions options;
    options.ignore_interrupt = true;
    options.interrupt_when = [](const std::string& output) { return output.find("?  ") != std::string::npos; };
    options.input_after_interrupt = "12\n";
    ProcessResult result = RunWithOptions(options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output.find("^C"), std::string::npos);
}

TEST_F(FaultTest, ABreakDuringALongWalkLeavesWholeLines)
{
    AddManyMessages(source, 3000);
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions options;
    options.input = "12\n";
    options.interrupt_when = [](const std::string& output) {
        return std::count(output.begin(), output.end(), '\n') > 200;
    };
    ProcessResult result = RunWithOptions(options);
    ASSERT_EQ(result.exit_status, 255);
    EXPECT_EQ(result.output.substr(result.output.size() - 3), "^C\n");
    std::string written = Catalogue();
    ASSERT_EQ(written.substr(0, OldCatalogue.size()), OldCatalogue);
    std::string added = written.substr(OldCatalogue.size());
    ASSERT_FALSE(added.empty()) << "the entries written before the break reach the file";
    EXPECT_EQ(added.substr(added.size() - 2), "\r\n");
    EXPECT_EQ(added.find("-----"), std::string::npos) << "no closing line after a break";
    // Every line written is one whole entry.
    std::istringstream lines(added);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.size() >= 60 && line.back() == '\r' && line.rfind("0012 ", 0) == 0) << line;
}

TEST_F(FaultTest, HangupTerminateAndQuitStopWithWholeLinesAndTheSignal)
{
    AddManyMessages(source, 3000);
    for (int signal_number : {SIGHUP, SIGTERM, SIGQUIT}) {
        std::string context = strsignal(signal_number);
        WriteBytes(catalogue, OldCatalogue);
        chmod(catalogue.c_str(), 0644);
        ProcessOptions options;
        options.input = "12\n";
        options.interrupt_signal = signal_number;
        options.interrupt_when = [](const std::string& output) {
            return std::count(output.begin(), output.end(), '\n') > 200;
        };
        ProcessResult result = RunWithOptions(options);
        EXPECT_EQ(result.signal, signal_number) << context << ": the caller sees the signal";
        EXPECT_EQ(result.output.find("Runtime error"), std::string::npos) << context;
        std::string written = Catalogue();
        ASSERT_EQ(written.substr(0, OldCatalogue.size()), OldCatalogue) << context;
        std::string added = written.substr(OldCatalogue.size());
        ASSERT_FALSE(added.empty()) << context;
        EXPECT_EQ(added.substr(added.size() - 2), "\r\n") << context << ": a torn line";
        EXPECT_EQ(added.find("-----"), std::string::npos) << context << ": no closing line";
        EXPECT_NE(PermissionBits(catalogue) & 0200u, 0u) << context << ": the attribute stays as it was";
        // The next run's lines start on a line of their own.
        ProcessResult next = RunWith("13\n", {"/S" + directory / "empty", "/D" + catalogue});
        EXPECT_EQ(next.exit_status, 0) << context;
        EXPECT_EQ(Catalogue(), written + PinnedClosingLine) << context;
    }
}

TEST_F(FaultTest, ABreakIsServedInsideAHugeFirstLine)
{
    // A first line with no line end, far longer than the text that keeps it:
    // it is read block by block, and the break does not wait for its end.
    std::string huge = source + "/HUGE.TXT";
    int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4LL << 30), 0);
    close(fd);
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT"})
        unlink((source + "/" + name).c_str());
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions options;
    options.input = "12\n";
    options.interrupt_when = [](const std::string& output) { return output.find("HUGE.TXT\n") != std::string::npos; };
    options.timeout_ms = 60000;
    ProcessResult result = RunWithOptions(options);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(result.output, Prompt + "HUGE.TXT\n^C\n");
    EXPECT_EQ(Catalogue(), OldCatalogue);
}

TEST_F(FaultTest, StandardInputThatIsClosedOrNonBlocking)
{
    WriteBytes(catalogue, OldCatalogue);
    // Not open at all: no one could have typed a number. (Without the date
    // library, which would take the free descriptor 0.)
    ProcessOptions closed;
    closed.close_input = true;
    closed.arguments = {"/S" + source, "/D" + catalogue};
    ProcessResult no_input = RunMirvel(closed);
    EXPECT_EQ(no_input.exit_status, 162);
    EXPECT_EQ(no_input.output, Prompt + "Runtime error 162 at 003F:0011.\r\n");
    EXPECT_EQ(Catalogue(), OldCatalogue);

    // Non-blocking, and the number comes late: it is waited for.
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions late;
    late.input = "12\n";
    late.nonblocking_input = true;
    late.input_delay_ms = 300;
    ProcessResult waited = RunWithOptions(late);
    EXPECT_EQ(waited.exit_status, 0);
    EXPECT_EQ(Catalogue().substr(0, OldCatalogue.size() + 5), OldCatalogue + "0012 ");
}

TEST_F(FaultTest, AScreenThatCannotBeWrittenStopsTheRun)
{
    const struct {
        const char* name;
        bool close_output;
        std::string output_path;
        int status;
    } cases[] = {
        {"standard output closed", true, "", 162},
        {"standard output a full device", false, "/dev/full", 101},
    };
    for (const auto& c : cases) {
        unlink(catalogue.c_str());
        ProcessOptions options;
        options.input = "12\n";
        options.close_output = c.close_output;
        options.output_path = c.output_path;
        // Without the date library, which would take the free descriptor 1.
        options.arguments = {"/S" + source, "/D" + catalogue};
        ProcessResult result = RunMirvel(options);
        EXPECT_FALSE(result.timed_out) << c.name;
        EXPECT_EQ(result.signal, 0) << c.name;
        EXPECT_EQ(result.exit_status, c.status) << c.name;
        EXPECT_FALSE(Exists(catalogue)) << c.name << ": the prompt fails before the catalogue is touched";

        options.arguments = {"?"};
        EXPECT_EQ(RunMirvel(options).exit_status, c.status) << c.name << ", usage text";
    }
}

TEST_F(FaultTest, AScreenClosedByItsReaderStopsTheRun)
{
    // A pipe whose reader has gone: the write fails instead of killing mirvel.
    WriteBytes(catalogue, OldCatalogue);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[0]);
    std::string path = "/proc/self/fd/" + std::to_string(pipe_ends[1]);
    ProcessOptions options;
    options.input = "12\n";
    options.arguments = {"/bin/sh", "-c", "exec \"$@\" >&3", "sh", MIRVEL_EXECUTABLE, "/S" + source, "/D" + catalogue};
    options.environment = PinnedDate();
    options.keep_descriptor_3 = true;
    // Pass the broken pipe as descriptor 3 through the shell.
    int saved = dup(3);
    dup2(pipe_ends[1], 3);
    ProcessResult result = RunProgram(options);
    if (saved >= 0) {
        dup2(saved, 3);
        close(saved);
    } else {
        close(3);
    }
    close(pipe_ends[1]);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 162);
    EXPECT_EQ(Catalogue(), OldCatalogue);
}

} // namespace
