// Failures injected under strace into one chosen system call: I/O errors,
// exhausted handles, interrupted calls and a run killed mid-write. Whatever
// happens, the catalogue keeps every byte it had before the run and gains
// only whole lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

#include "fault_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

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

// A drive without a diskette answers its first read with ENOMEDIUM: the
// run stops with 152, drive not ready, and on a terminal says so.
TEST_F(InjectedFaultTest, ADriveWithoutADisketteIsNotReady)
{
    std::string image = directory / "disk.img";
    WriteBytes(image, ReadBytes(std::string(MIRVEL_FUZZ_DIRECTORY) + "/corpus/fat_image/sound"));
    unlink(catalogue.c_str());
    ProcessOptions options;
    options.input = "12\n";
    // Only the calls on the image's path are tampered with, not the loader's.
    options.arguments = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P", image, "-e", "trace=pread64", "-e",
        "inject=pread64:error=ENOMEDIUM", MIRVEL_EXECUTABLE, "/S" + image, "/D" + catalogue};
    options.environment = {SanitizerOptions};
    options.errors_to_terminal = true;
    ProcessResult result = RunProgram(options);
    EXPECT_EQ(result.exit_status, 152);
    EXPECT_EQ(result.output.substr(result.output.size() - 33), "Runtime error 152 at 004E:0017.\r\n");
    EXPECT_NE(result.errors.find("disk image " + image + ": No medium found"), std::string::npos) << result.errors;
}

} // namespace

} // namespace mirvel
