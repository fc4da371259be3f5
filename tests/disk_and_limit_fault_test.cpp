// Faults caused for real: full disks, file-size limits, read-only media,
// refused permissions and exhausted file handles. Whatever happens, the
// catalogue keeps every byte it had before the run and gains only whole lines.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_fixture.h"

namespace mirvel {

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

} // namespace

} // namespace mirvel
