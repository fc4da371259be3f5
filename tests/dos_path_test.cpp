// The DOS path translation both programs use, with the environment stood in
// for by a table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/dos_path.h"

namespace mirvel {

namespace {

const char* Drives(const char* name)
{
    if (std::strcmp(name, "MIRVEL_DRIVE_D") == 0)
        return "/srv/dos";
    if (std::strcmp(name, "MIRVEL_DRIVE_A") == 0)
        return "/media/floppy";
    if (std::strcmp(name, "MIRVEL_DRIVE_E") == 0)
        return ""; // set, but empty
    return nullptr;
}

TEST(DosPathTest, DriveLettersBecomeTheirDirectoriesAndBackslashesSlashes)
{
    const struct {
        const char* dos_path;
        const char* host_path; // null when the drive is missing
        const char* drive_variable;
    } cases[] = {
        {"d:\\afu", "/srv/dos//afu", "MIRVEL_DRIVE_D"},
        {"D:\\afu", "/srv/dos//afu", "MIRVEL_DRIVE_D"},
        {"d:afu", "/srv/dos/afu", "MIRVEL_DRIVE_D"},
        {"d:", "/srv/dos/", "MIRVEL_DRIVE_D"},
        {"a:\\*.*", "/media/floppy//*.*", "MIRVEL_DRIVE_A"},
        {"d:\\kat\\afu.txt", "/srv/dos//kat/afu.txt", "MIRVEL_DRIVE_D"},
        {"/home/op/afu.txt", "/home/op/afu.txt", ""},
        {"kat\\afu.txt", "kat/afu.txt", ""},
        {"\\\\", "//", ""},
        {"", "", ""},
        {"d", "d", ""},
        // A digit is no drive letter, and a colon further on names no drive.
        {"1:\\afu", "1:/afu", ""},
        {"afu:x", "afu:x", ""},
        // A drive whose variable is unset or empty does not exist.
        {"q:\\afu", nullptr, "MIRVEL_DRIVE_Q"},
        {"e:\\afu", nullptr, "MIRVEL_DRIVE_E"},
    };
    for (const auto& c : cases) {
        DosPath path = ParseDosPath(c.dos_path, Drives);
        EXPECT_STREQ(path.drive_variable, c.drive_variable) << c.dos_path;
        EXPECT_EQ(path.drive_missing, c.host_path == nullptr) << c.dos_path;
        if (c.host_path == nullptr)
            continue;
        std::string host(path.host_length + 8, '#');
        WriteHostPath(path, host.data());
        EXPECT_EQ(host, std::string(c.host_path) + '\0' + std::string(7, '#')) << c.dos_path;
    }
}

} // namespace

} // namespace mirvel
