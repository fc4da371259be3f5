// The tests' own clean-up: it removes everything inside its directory and
// changes nothing that a link inside it points to.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

} // namespace
