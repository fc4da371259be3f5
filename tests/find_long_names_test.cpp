// --name with the name a user sees in the file manager: a catalogue holds a
// name's first 12 characters, so a longer name typed whole, without
// wildcards, is cut to them; a pattern with wildcards that needs more than
// 12 characters is said to match nothing, and runs all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

std::string Entry(const std::string& name)
{
    return "0003 " + name + std::string(12 - name.size(), ' ') +
        " QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten\r\n";
}

TEST(FindLongNames, ANameIsMatchedByTheTwelveCharactersACatalogueHolds)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    // Grüße_aus_Köln.txt as mirvel catalogued it, in code page 437.
    WriteBytes(catalogue,
        Entry("Gr\x81\xE1"
              "e_aus_K\x94") +
            Entry("LANGERNAME.T") + Entry("MSG0815.TXT") + "----- Do 05.08.93 -----\r\n");
    const std::string note = "mirvel-find: --name 'Gr\xC3\xBC\xC3\x9F"
                             "e_aus_K\xC3\xB6ln*': a catalogue holds only the first 12 characters of a name, and "
                             "this pattern needs at least 14: it matches none\n";
    const struct {
        const char* pattern;
        const char* found; // the names found, one a line
        bool noted;
    } cases[] = {
        // Without wildcards: up to 12 characters as typed, a longer name
        // by its first 12.
        {"Grüße_aus_Kö", "Grüße_aus_Kö\n", false},
        {"grüße_aus_kö", "Grüße_aus_Kö\n", false},
        {"Grüße_aus_Köln.txt", "Grüße_aus_Kö\n", false},
        {"GRÜSSE_aus_Köln.txt", "", false},
        {"grüße_aus_köln.txt", "Grüße_aus_Kö\n", false},
        {"Grüße_aus_Köln.doc", "Grüße_aus_Kö\n", false}, // a catalogue cannot tell the two apart
        {"Grüße_aus_Kxln.txt", "", false},
        {"langername.txt", "LANGERNAME.T\n", false},
        {"MSG0815.TXT", "MSG0815.TXT\n", false},
        {"MSG0815.TXTX", "", false},
        // With wildcards: as typed, and noted where no 12 characters can
        // match. A star stands for no character at least.
        {"grüße*", "Grüße_aus_Kö\n", false},
        {"Grüße_aus_K?", "Grüße_aus_Kö\n", false},
        {"*.t*", "LANGERNAME.T\nMSG0815.TXT\n", false},
        {"*Köln.txt", "", false},
        {"************m*", "LANGERNAME.T\nMSG0815.TXT\n", false},
        {"Grüße_aus_Köln*", "", true},
        {"Grüße_aus_Kö?", "", true},
        {"?????????????", "", true},
        {"????????????", "Grüße_aus_Kö\nLANGERNAME.T\n", false},
    };
    for (const auto& c : cases) {
        ProcessResult shown = RunMirvelFind({"-c", catalogue, "--name", c.pattern, "--format", "tsv"});
        std::string names;
        for (std::size_t at = shown.output.find('\n') + 1; at < shown.output.size();) {
            std::size_t end = shown.output.find('\n', at);
            std::size_t name = shown.output.find('\t', at) + 1;
            names += shown.output.substr(name, shown.output.find('\t', name) - name) + "\n";
            at = end + 1;
        }
        EXPECT_EQ(names, c.found) << c.pattern;
        EXPECT_EQ(shown.exit_status, std::string(c.found).empty() ? 1 : 0) << c.pattern;
        if (c.noted)
            EXPECT_TRUE(shown.errors.starts_with("mirvel-find: --name '") && shown.errors.ends_with("matches none\n") &&
                shown.errors.find('\n') + 1 == shown.errors.size())
                << c.pattern << ": one line: " << shown.errors;
        else
            EXPECT_EQ(shown.errors, "") << c.pattern;
    }
    EXPECT_EQ(RunMirvelFind({"-c", catalogue, "--name", "Grüße_aus_Köln*"}).errors, note);
}

} // namespace

} // namespace mirvel
