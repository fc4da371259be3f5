// Diskette images written by mtools, and runs of the real mirvel on them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include "run_fixture.h"

namespace mirvel {

namespace test_support {

// Where the parts of an image made by "mformat -f 1440" lie.
struct Layout1440 {
    static constexpr std::size_t Fat = 512;
    static constexpr std::size_t Root = 19 * 512;
    static constexpr std::size_t RootEntries = 224;
    static constexpr std::size_t Data = 33 * 512;
    static constexpr std::size_t ClusterSize = 512;
};

class DiskImageTest : public CatalogueRunTest {
protected:
    void SetUp() override
    {
        CatalogueRunTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* tool : {"/usr/bin/mformat", "/usr/bin/mcopy", "/usr/bin/mattrib", "/usr/bin/mdel",
                 "/usr/bin/mmd", "/usr/bin/mdir"}) {
            if (access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed (Debian package mtools)";
        }
    }

    // An mtools program run on the image, in a UTF-8 locale and with code
    // page 437 (mtools' own default is 850), so that names beyond ASCII go
    // onto the disk as DOS wrote them and come back as they went.
    ProcessResult Mtools(const std::string& tool, std::vector<std::string> arguments)
    {
        if (!Exists(mtools_settings))
            WriteBytes(mtools_settings, "DEFAULT_CODEPAGE=437\n");
        ProcessOptions options;
        options.arguments = {"/usr/bin/" + tool, "-i", image};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = {"MTOOLS_SKIP_CHECK=1", "LC_ALL=C.UTF-8", "MTOOLSRC=" + mtools_settings};
        return RunProgram(options);
    }

    void MtoolsOrFail(const std::string& tool, std::vector<std::string> arguments)
    {
        ProcessResult result = Mtools(tool, std::move(arguments));
        ASSERT_EQ(result.exit_status, 0) << tool << ": " << result.errors;
    }

    // A fresh image of kilobytes (a standard diskette size), with a label.
    void Format(const std::string& kilobytes = "1440", const std::string& label = "PACKET")
    {
        unlink(image.c_str());
        MtoolsOrFail("mformat", {"-C", "-f", kilobytes, "-v", label, "::"});
    }

    // Copies bytes onto the image as path ("NAME.TXT", "MAIL/NAME.TXT"),
    // written in UTF-8.
    void Put(const std::string& path, const std::string& bytes)
    {
        std::string staged = directory / ("staged-" + std::to_string(staged_count++));
        WriteBytes(staged, bytes);
        MtoolsOrFail("mcopy", {staged, "::/" + path});
    }

    // The names mdir lists in the directory (hidden and system files are
    // left out, as the DOS search leaves them out), in its order, without
    // the subdirectories.
    std::vector<std::string> MdirNames(const std::string& path = "::/");

    ProcessResult RunOnImage(const std::string& source_path, const std::vector<std::string>& environment = {},
        bool errors_to_terminal = false)
    {
        ProcessOptions options;
        options.arguments = {"/S" + source_path, "/D" + catalogue};
        options.input = "12\n";
        options.environment = PinnedDateAnd(environment);
        options.working_directory = working_directory;
        options.errors_to_terminal = errors_to_terminal;
        options.timeout_ms = 10000;
        return RunMirvel(options);
    }

    // The offset of the root directory entry of the 11-byte name.
    std::size_t RootEntry(const std::string& bytes, const std::string& name11) const;

    std::string image = directory / "disk.img";
    std::string mtools_settings = directory / "mtoolsrc";
    int staged_count = 0;
};

// A whole hard disk's bytes: an MBR whose first primary entry is a
// partition of type at sector 63, holding the file system's bytes.
std::string HardDiskOf(const std::string& file_system, unsigned char type);

// A loop device over an image, read-only, made with losetup as root, and
// taken away again; path is empty (and why says why) where none can be made.
struct LoopDevice {
    explicit LoopDevice(const std::string& image);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    std::string path;
    std::string why;
};

// A 12-bit FAT entry set in the first FAT of an image's bytes.
void SetFat12Entry(std::string& bytes, std::size_t fat_offset, std::uint32_t cluster, std::uint32_t value);
std::uint32_t Fat12Entry(const std::string& bytes, std::size_t fat_offset, std::uint32_t cluster);
void SetWord(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint32_t WordAt(const std::string& bytes, std::size_t at);

// The lines of a text, each with its line end.
std::vector<std::string> LinesOf(const std::string& text);

} // namespace test_support

} // namespace mirvel
