// A source directory, a catalogue path and a pinned date for runs of the
// real mirvel executable.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace test_support {

// The date every pinned run sees: Sunday, 7 March 2004.
inline const std::string PinnedClosingLine = "----- So 07.03.04 -----\r\n";
inline const std::string Prompt = "\nNummer der Diskette ?  \n";
// A catalogue as an earlier run left it.
inline const std::string OldCatalogue = "0001 OLD.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSAltbestand\r\n"
                                        "----- Do 05.08.93 -----\r\n";

class CatalogueRunTest : public ::testing::Test {
protected:
    void SetUp() override { mkdir(source.c_str(), 0755); }

    // A run with "/S" and "/D" for the fixture's source and catalogue.
    ProcessResult Run(const std::string& input = "12\n") { return RunWith(input, {"/S" + source, "/D" + catalogue}); }

    ProcessResult RunWith(const std::string& input, const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment = {})
    {
        ProcessOptions options;
        options.arguments = arguments;
        options.input = input;
        options.environment = PinnedDateAnd(environment);
        options.working_directory = working_directory;
        return RunMirvel(options);
    }

    // Tests that count system calls or descriptors may run unpinned, so
    // that no preload's calls mix with the program's.
    std::vector<std::string> PinnedDate() const
    {
        if (!pin_date)
            return {};
        return PinnedClock("2004-03-07 12:00:00");
    }

    // The pinned date with more variables; one given here replaces the
    // pinned one of the same name.
    std::vector<std::string> PinnedDateAnd(const std::vector<std::string>& more) const
    {
        std::vector<std::string> environment = PinnedDate();
        environment.insert(environment.end(), more.begin(), more.end());
        return environment;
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
    bool pin_date = true;
};

} // namespace test_support

} // namespace mirvel
