// A source directory, a catalogue path and a pinned date for runs of the
// real mirvel executable.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "test_support.h"

namespace test_support {

// The date every pinned run sees: Sunday, 7 March 2004.
inline const std::string PinnedClosingLine = "----- So 07.03.04 -----\r\n";
inline const std::string Prompt = "\nNummer der Diskette ?  \n";

class CatalogueRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_time = FakeTimeLibrary();
        if (fake_time.empty())
            GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
        mkdir(source.c_str(), 0755);
    }

    // A run with "/S" and "/D" for the fixture's source and catalogue.
    ProcessResult Run(const std::string& input = "12\n") { return RunWith(input, {"/S" + source, "/D" + catalogue}); }

    ProcessResult RunWith(const std::string& input, const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment = {})
    {
        ProcessOptions options;
        options.arguments = arguments;
        options.input = input;
        // A variable given here replaces the pinned one of the same name.
        options.environment = PinnedDate();
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        options.working_directory = working_directory;
        return RunMirvel(options);
    }

    // Tests that count system calls or descriptors run unpinned: the date
    // library's own calls vary from run to run.
    std::vector<std::string> PinnedDate() const
    {
        if (!pin_date)
            return {};
        return {"LD_PRELOAD=" + fake_time, "FAKETIME=@2004-03-07 12:00:00", "FAKETIME_DONT_FAKE_MONOTONIC=1"};
    }

    void AddSource(const std::string& name, const std::string& bytes)
    {
        WriteBytes(directory / ("disk/" + name), bytes);
    }

    std::string Catalogue() const { return ReadBytes(catalogue); }

    TemporaryDirectory directory;
    std::string source = directory / "disk";
    std::string catalogue = directory / "afu.txt";
    std::string working_directory = directory.path.string();
    std::string fake_time;
    bool pin_date = true;
};

} // namespace test_support
