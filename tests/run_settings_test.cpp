/*
 * Checks ReadRunSettings and UsageRequested directly on lists of parameters. A table covers how
 * options, defaults and question marks are read. Two further tests cover length: a path of up to
 * 255 characters must come back whole, and one of 256 must set too_long.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_settings.h"

namespace mirvel {

namespace {

// One row holds the parameters given, then the paths and the usage answer expected of them; name
// only labels a failure.
struct SettingsCase {
    const char* name;
    std::vector<const char*> parameters;
    std::string source;
    std::string catalogue;
    bool usage;
};

TEST(RunSettings, OptionsDefaultsAndTheUsageTest)
{
    const SettingsCase cases[] = {
        {"no parameters", {}, "a:", "d:\\afu", false},
        {"value taken as typed", {"/sB:\\msgs"}, "B:\\msgs", "d:\\afu", false},
        {"both options", {"/S/home/op/disk12", "/d/home/op/afu.txt"}, "/home/op/disk12", "/home/op/afu.txt", false},
        {"later replaces earlier", {"/SA:", "/SB:"}, "B:", "d:\\afu", false},
        {"bare option gives the default", {"/S"}, "a:", "d:\\afu", false},
        {"bare option after a value", {"/Sx:", "/S"}, "a:", "d:\\afu", false},
        {"option must start the parameter", {"x/Sfoo", " /Sbar"}, "a:", "d:\\afu", false},
        {"other parameters ignored", {"-v", "/X", "Dfoo"}, "a:", "d:\\afu", false},
        {"question mark alone", {"?"}, "a:", "d:\\afu", true},
        {"slash question mark", {"/?"}, "a:", "d:\\afu", true},
        {"question mark inside a value", {"/Dcat?.txt"}, "a:", "cat?.txt", true},
    };
    // Settings and usage are asked for separately, so one row can expect both: "/Dcat?.txt" yields
    // the catalogue "cat?.txt" and a usage request.
    for (const auto& c : cases) {
        RunSettings settings = ReadRunSettings(c.parameters);
        EXPECT_EQ(settings.SourcePath.text, c.source) << c.name;
        EXPECT_EQ(settings.CatalogPath.text, c.catalogue) << c.name;
        EXPECT_FALSE(settings.SourcePath.too_long || settings.CatalogPath.too_long) << c.name;
        EXPECT_EQ(UsageRequested(c.parameters), c.usage) << c.name;
    }
}

TEST(RunSettings, PathsLongerThanDosPathsAreNotCut)
{
    // A cut at 80 would silently name another file on a host path.
    std::string path = "/D/" + std::string(120, 'd') + "/catalogue.txt";
    std::vector<const char*> parameters = {path.c_str()};
    // Dropping the two characters of "/D" leaves 1 + 120 + 14 = 135 characters, all of which must
    // come back.
    EXPECT_EQ(ReadRunSettings(parameters).CatalogPath.text, path.substr(2));
}

TEST(RunSettings, APathIsTakenWholeAndNeverCut)
{
    // The parameter's own 255-character text bounds only the option match.
    for (std::size_t length : {253u, 255u}) {
        // With the option's two characters the parameters are 255 and 257 long, so the second
        // exceeds 255 as a whole while its path just reaches it.
        std::string path = "/S" + std::string(length, 's');
        std::vector<const char*> parameters = {path.c_str()};
        RunSettings settings = ReadRunSettings(parameters);
        EXPECT_EQ(settings.SourcePath.text, path.substr(2)) << length;
        EXPECT_FALSE(settings.SourcePath.too_long) << length;
    }
    // One character more than a path text holds names no file at all.
    std::string path = "/D" + std::string(256, 'd');
    std::vector<const char*> parameters = {path.c_str()};
    EXPECT_TRUE(ReadRunSettings(parameters).CatalogPath.too_long);
}

} // namespace

} // namespace mirvel
