// The tests' own machinery: the clean-up removes everything inside its
// directory and changes nothing that a link inside it points to, and the
// strace log is read right.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "strace_log.h"
#include "test_support.h"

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
