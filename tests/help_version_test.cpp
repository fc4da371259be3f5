// mirvel --help and --version: what a Linux user types first. Alone they
// answer and end without asking for a number or touching a file; beside any
// other parameter they are ignored like every other non-option.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mirvel_version.h"
#include "run_fixture.h"
#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

const std::string Help = "\n"
                         "usage: MIRVEL /Ssource_path /Ddest_file\n"
                         "/S defaults to a:, /D to d:\\afu; drive X: is $MIRVEL_DRIVE_X; see man mirvel.\n"
                         "\n";
const std::string Version = "mirvel " MIRVEL_VERSION "\n";

// Every file under root with its bytes, mode and modification time: what a
// run that was never asked for would change.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat status;
        lstat(entry.path().c_str(), &status);
        std::string state = std::to_string(status.st_mode) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
            std::to_string(status.st_mtim.tv_nsec);
        if (entry.is_regular_file())
            state += " " + ReadBytes(entry.path().string());
        files[entry.path().string()] = state;
    }
    return files;
}

// Drive a: holds a text mirvel would catalogue, drive d: a read-only
// catalogue that a run would make writable, extend and close again.
struct Drives {
    Drives()
    {
        std::filesystem::create_directories(directory.path / "a");
        std::filesystem::create_directories(directory.path / "d");
        WriteBytes(directory / "a/MSG0815.TXT", Lines(MessageHeader, "Bahndaten AO-13 fuer August"));
        WriteBytes(catalogue, OldCatalogue);
        chmod(catalogue.c_str(), 0444);
    }

    // A run of mirvel with arguments, or of tracer with mirvel and them.
    ProcessResult Run(const std::vector<std::string>& arguments, std::vector<std::string> tracer = {}) const
    {
        ProcessOptions options;
        options.input = "12\n";
        options.environment = {"MIRVEL_DRIVE_A=" + (directory / "a"), "MIRVEL_DRIVE_D=" + (directory / "d")};
        options.working_directory = directory / "d";
        if (tracer.empty()) {
            options.arguments = arguments;
            return RunMirvel(options);
        }
        // The leak checker cannot work under ptrace.
        options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
        options.arguments = std::move(tracer);
        options.arguments.push_back(MIRVEL_EXECUTABLE);
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        return RunProgram(options);
    }

    TemporaryDirectory directory;
    std::string catalogue = directory / "d/afu";
};

TEST(HelpAndVersion, AloneTheyAnswerAndTouchNothing)
{
    const struct {
        const char* parameter;
        const std::string& shown;
    } cases[] = {{"--help", Help}, {"--version", Version}};
    for (const auto& c : cases) {
        Drives drives;
        auto before = Snapshot(drives.directory.path);
        ProcessResult result = drives.Run({c.parameter});
        EXPECT_EQ(result.exit_status, 0) << c.parameter;
        EXPECT_EQ(result.output, c.shown) << c.parameter;
        EXPECT_EQ(result.errors, "") << c.parameter;
        EXPECT_EQ(Snapshot(drives.directory.path), before) << c.parameter;
        EXPECT_EQ(ReadBytes(drives.catalogue), OldCatalogue) << c.parameter;
        EXPECT_EQ(PermissionBits(drives.catalogue), 0444u) << c.parameter;
    }
}

TEST(HelpAndVersion, AloneTheyOpenNoFileOfTheDrives)
{
    // Not even a look: a program that opened the catalogue and then thought
    // better of it could still wait for a run's lock or trip on a device.
    if (!Exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed (Debian package strace)";
    if (std::string hidden = EmulatorHides("strace's list of opened files"); !hidden.empty())
        GTEST_SKIP() << hidden;
    for (const char* parameter : {"--help", "--version"}) {
        Drives drives;
        std::string log = drives.directory / "strace.log";
        ProcessResult result =
            drives.Run({parameter}, {"/usr/bin/strace", "-f", "-qq", "-o", log, "-e", "trace=%file,%desc"});
        ASSERT_EQ(result.exit_status, 0) << parameter << result.errors;
        std::string calls = ReadBytes(log);
        EXPECT_EQ(calls.find(drives.directory.path.string() + "/a"), std::string::npos) << parameter << calls;
        EXPECT_EQ(calls.find(drives.directory.path.string() + "/d"), std::string::npos) << parameter << calls;
        EXPECT_EQ(calls.find("\"afu\""), std::string::npos) << parameter << calls;
    }
}

TEST(HelpAndVersion, BesideOtherParametersTheRulesOfOldHold)
{
    const struct {
        const char* name;
        std::vector<std::string> parameters;
        bool catalogues; // else the usage line is shown
    } cases[] = {
        {"two of them", {"--help", "--version"}, true},
        {"with an option", {"--version", "/Sa:"}, true},
        {"in upper case", {"--HELP"}, true},
        {"a short form", {"-h"}, true},
        {"with more after it", {"--help=all"}, true},
        {"a question mark in it", {"--help?"}, false},
        {"beside a question mark", {"--version", "?"}, false},
    };
    for (const auto& c : cases) {
        Drives drives;
        ProcessResult result = drives.Run(c.parameters);
        EXPECT_EQ(result.exit_status, 0) << c.name << result.output;
        if (c.catalogues) {
            EXPECT_EQ(result.output, Prompt + "MSG0815.TXT\n") << c.name;
            std::string catalogue = ReadBytes(drives.catalogue);
            EXPECT_EQ(catalogue.substr(0, OldCatalogue.size()), OldCatalogue) << c.name;
            EXPECT_NE(catalogue.find("0012 MSG0815.TXT  "), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(result.output, "\nusage: MIRVEL /Ssource_path /Ddest_file\n\n") << c.name;
            EXPECT_EQ(ReadBytes(drives.catalogue), OldCatalogue) << c.name;
        }
    }
}

TEST(HelpAndVersion, AScreenThatCannotBeWrittenIsAFailure)
{
    // A help text that went nowhere is no success (the usage line's rule).
    for (const char* parameter : {"--help", "--version"}) {
        Drives drives;
        ProcessOptions options;
        options.arguments = {parameter};
        options.output_path = "/dev/full";
        EXPECT_EQ(RunMirvel(options).exit_status, 101) << parameter;
    }
}

} // namespace

} // namespace mirvel
