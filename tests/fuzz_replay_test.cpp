// Replays the fuzz seed corpus and every input a fuzzer ever stopped on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz_targets.h"
#include "test_support.h"

namespace mirvel {

namespace {

// Feeds stored files one by one to the same functions the fuzzers call, so that known inputs are
// tried in an ordinary test run. Replay gathers a target's files from its folder under corpus and
// under regressions, either of which may be absent, and passes each file's bytes to the function.
// An input passes if the function returns without a failure.
void Replay(const std::string& target, void (*fuzz)(const std::uint8_t*, std::size_t))
{
    int replayed = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        std::filesystem::path directory = std::filesystem::path(MIRVEL_FUZZ_DIRECTORY) / folder / target;
        if (!std::filesystem::is_directory(directory))
            continue;
        for (const auto& file : std::filesystem::directory_iterator(directory)) {
            if (!file.is_regular_file() || file.path().filename().string()[0] == '.')
                continue;
            std::string bytes = test_support::ReadBytes(file.path().string());
            SCOPED_TRACE(file.path().string());
            fuzz(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    // Without this, a misspelt target or a wrong base directory would pass with nothing replayed.
    EXPECT_GT(replayed, 0) << "no seeds for " << target;
}

// The string must equal the target's folder name, here corpus/read_line and regressions/read_line.
TEST(FuzzReplay, ReadLine) { Replay("read_line", FuzzReadLine); }
TEST(FuzzReplay, ReadNumber) { Replay("read_number", FuzzReadNumber); }
TEST(FuzzReplay, ClassifyHeaderLine) { Replay("classify_header_line", FuzzClassifyHeaderLine); }
TEST(FuzzReplay, CatalogueEntry) { Replay("catalogue_entry", FuzzCatalogueEntry); }
TEST(FuzzReplay, CatalogueLine) { Replay("catalogue_line", FuzzCatalogueLine); }
TEST(FuzzReplay, CaselessSearch) { Replay("caseless_search", FuzzCaselessSearch); }
TEST(FuzzReplay, Wildcards) { Replay("wildcards", FuzzWildcards); }
TEST(FuzzReplay, FatImage) { Replay("fat_image", FuzzFatImage); }

} // namespace

} // namespace mirvel
