// Keyboard breaks and other signals, a keyboard that is closed or slow, and
// a screen that cannot be written. Whatever happens, the catalogue keeps
// every byte it had before the run and gains only whole lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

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

// A break that comes after the program last looked for one and just before
// it waits for the keyboard ends the wait: it is not left until a key comes.
TEST_F(FaultTest, ABreakJustAsTheKeyboardIsReadIsServedAtOnce)
{
    if (sizeof(long) < 8)
        GTEST_SKIP() << "the keyboard's calls are hooked on 64-bit targets only";
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions options;
    // The keyboard stays open and gives nothing.
    options.interrupt_when = [](const std::string&) { return false; };
    options.environment = {"LD_PRELOAD=" MIRVEL_PINNED_CLOCK " " MIRVEL_BREAK_AT_KEYBOARD_READ};
    options.timeout_ms = 10'000;
    ProcessResult result = RunWithOptions(options);
    EXPECT_FALSE(result.timed_out) << "the break waited for a key";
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

} // namespace mirvel
