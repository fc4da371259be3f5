// The tests' own machinery: the clean-up removes everything inside its
// directory and changes nothing that a link inside it points to, runs with
// the pinned date leave nothing in /dev/shm, and the strace log is read
// right.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_fixture.h"
#include "strace_log.h"
#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

TEST(TemporaryDirectory, CleanUpLeavesLinkTargetsAlone)
{
    TemporaryDirectory outside;
    const std::string target_file = outside / "target.txt";
    const std::string target_directory = outside / "target-dir";
    WriteBytes(target_file, "kept\n");
    chmod(target_file.c_str(), 0644);
    mkdir(target_directory.c_str(), 0755);
    WriteBytes(target_directory + "/inner.txt", "inner\n");
    chmod((target_directory + "/inner.txt").c_str(), 0444);

    std::filesystem::path removed;
    {
        TemporaryDirectory inside;
        removed = inside.path;
        ASSERT_EQ(symlink(target_file.c_str(), (inside / "file-link").c_str()), 0);
        ASSERT_EQ(symlink(target_directory.c_str(), (inside / "dir-link").c_str()), 0);
        // What the clean-up must still remove: a read-only file inside a
        // directory that nobody may enter.
        mkdir((inside / "locked").c_str(), 0755);
        WriteBytes(inside / "locked/catalogue.txt", "x\r\n");
        chmod((inside / "locked/catalogue.txt").c_str(), 0444);
        chmod((inside / "locked").c_str(), 0);
    }
    EXPECT_FALSE(Exists(removed.string()));
    EXPECT_EQ(PermissionBits(target_file), 0644u);
    EXPECT_EQ(ReadBytes(target_file), "kept\n");
    EXPECT_EQ(PermissionBits(target_directory), 0755u);
    EXPECT_EQ(PermissionBits(target_directory + "/inner.txt"), 0444u);
    EXPECT_EQ(ReadBytes(target_directory + "/inner.txt"), "inner\n");
}

std::size_t EntriesIn(const char* directory)
{
    std::size_t count = 0;
    if (DIR* listing = opendir(directory)) {
        while (dirent* entry = readdir(listing))
            count += entry->d_name[0] != '.';
        closedir(listing);
    }
    return count;
}

// /dev/shm is counted before and after runs with the pinned date that end
// in every way: normally, by a fatal stop, by a stop signal, as another
// user, under strace. The machine's /dev/shm is shared with whatever else
// runs there, so the runs get one of their own: a fresh tmpfs in a mount
// namespace of this test's process, where only they can add a file.
class SharedMemoryTest : public CatalogueRunTest {
protected:
    void SetUp() override
    {
        CatalogueRunTest::SetUp();
        if (IsSkipped())
            return;
        if (geteuid() != 0)
            GTEST_SKIP() << "a /dev/shm of the test's own needs root";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
            GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted)
            umount2("/dev/shm", MNT_DETACH); // the machine's /dev/shm shows again
    }
    bool mounted = false;
};

TEST_F(SharedMemoryTest, RunsWithThePinnedDateLeaveNothingInDevShm)
{
    WriteBytes(source + "/A.TXT", Lines(MessageHeader, "Betreff"));
    const std::size_t before = EntriesIn("/dev/shm");
    EXPECT_EQ(Run().exit_status, 0);
    EXPECT_EQ(RunWith("1\n", {"/S" + source, "/D" + directory / "missing/afu.txt"}).exit_status, 3) << "a fatal stop";
    ProcessOptions stopped;
    stopped.arguments = {MIRVEL_EXECUTABLE, "/S" + source, "/D" + catalogue};
    stopped.environment = PinnedDate();
    stopped.interrupt_when = [](const std::string& output) { return !output.empty(); };
    stopped.interrupt_signal = SIGTERM; // at the prompt
    EXPECT_EQ(RunProgram(stopped).signal, SIGTERM);
    if (UnprivilegedUserMissing().empty()) {
        ProcessOptions other_user;
        other_user.arguments =
            AsUnprivilegedUser({MIRVEL_EXECUTABLE, "/S" + source, "/D" + directory / "missing/afu.txt"}, PinnedDate());
        other_user.input = "1\n";
        EXPECT_NE(RunProgram(other_user).exit_status, 0);
    }
    // The tests that trace with strace skip under an emulator.
    if (access("/usr/bin/strace", X_OK) == 0 && EmulatorHides("strace").empty()) {
        ProcessOptions traced;
        traced.arguments = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", MIRVEL_EXECUTABLE,
            "/S" + source, "/D" + directory / "missing/afu.txt"};
        traced.environment = PinnedDate();
        traced.input = "1\n";
        RunProgram(traced);
    }
    EXPECT_EQ(EntriesIn("/dev/shm"), before);
}

TEST(StraceLog, CallsKnowTheFileTheirDescriptorWasOpenedAs)
{
    const std::string log =
        "101 openat(AT_FDCWD, \"/tmp/t/disk\", O_RDONLY|O_NONBLOCK|O_CLOEXEC|O_DIRECTORY) = 3\n"
        "101 openat(3, \"A.TXT\", O_RDONLY|O_NOCTTY) = 4\n"
        "101 read(4, \"QQ1ABC\"..., 512) = 70\n"
        "101 openat(AT_FDCWD, \"/tmp/t/afu.txt\", O_WRONLY|O_APPEND) = -1 EACCES (Permission denied)\n"
        "101 close(4)                             = 0\n"
        "101 +++ exited with 0 +++\n";
    std::vector<TracedCall> calls = ParseStraceLog(log);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].path, "/tmp/t/disk/A.TXT") << "a name opened through a directory handle";
    EXPECT_EQ(calls[2].name, "read");
    EXPECT_EQ(calls[2].path, "/tmp/t/disk/A.TXT");
    EXPECT_EQ(calls[2].flags, "O_RDONLY|O_NOCTTY");
    EXPECT_EQ(calls[3].fd, -1) << "a failed open";
    EXPECT_EQ(calls[3].path, "/tmp/t/afu.txt");
    EXPECT_EQ(calls[4].name, "close");
    EXPECT_EQ(calls[4].fd, 4);
}

} // namespace

} // namespace mirvel
