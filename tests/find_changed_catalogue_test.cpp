// A catalogue rewritten in place between mirvel-find's two passes (same
// file, other runs, another length, or no catalogue at all): the query
// answers from what it read, or stops with status 2 and a message, and
// never faults. A preloaded library rewrites the file at the moment the
// second pass maps its start.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace test_support;

std::string Mail(unsigned disk, int number, const std::string& subject = "xyz")
{
    char head[40];
    std::snprintf(head, sizeof head, "%04u M%07d.TXT ", disk, number);
    return head + std::string("QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS") + subject + "\r\n";
}

std::string Closing(const std::string& date = "05.08.93") { return "----- Do " + date + " -----\r\n"; }

// Runs of every sort: finished, stopped and scanned again, a five-digit
// disk with a day that does not exist, runs of one entry each, and an
// unfinished one at the end.
std::string ManyRuns()
{
    std::string text = Mail(1, 1) + Mail(1, 2) + Mail(1, 3) + Closing();
    text += Mail(2, 1) + Mail(2, 2) + Mail(2, 1) + Mail(2, 2) + Mail(2, 3) + Closing("06.08.93");
    text += Mail(12345, 1) + Mail(12345, 2) + Closing("31.02.93");
    for (int i = 0; i < 20; ++i)
        text += Mail(3 + static_cast<unsigned>(i % 2), i, i % 3 == 0 ? "xyz" : "abc");
    text += Closing("07.08.93");
    return text + Mail(5, 1) + Mail(5, 2);
}

// Each entry a run of its own and of a disk the other catalogue lacks, up
// to size bytes exactly.
std::string OtherRunsOfSize(std::size_t size)
{
    std::string text;
    for (unsigned disk = 100; text.size() < size; ++disk)
        text += Mail(disk, static_cast<int>(disk)) + (disk % 3 == 0 ? Closing() : "");
    text.resize(size);
    return text;
}

// One long run, and the same number of entries as runs of one entry each,
// of two disks by turns, the same size: far more runs than were learnt.
std::string OneLongRun(int entries)
{
    std::string text;
    for (int i = 0; i < entries; ++i)
        text += Mail(1, i);
    return text + Closing();
}

std::string RunsOfOneEntry(int entries, std::size_t size)
{
    std::string text;
    for (int i = 0; i < entries; ++i)
        text += Mail(100 + static_cast<unsigned>(i % 2), i);
    return text + std::string(size - text.size(), 'x');
}

TEST(FindChangedCatalogue, RewrittenBetweenThePassesAnswersOrStopsWithAMessage)
{
    const std::string before = ManyRuns();
    const std::string long_run = OneLongRun(100'000);
    const struct {
        const char* name;
        std::string after;
        std::string before = ManyRuns();
    } rewrites[] = {
        {"one run, then as many runs as entries", RunsOfOneEntry(100'000, long_run.size()), long_run},
        {"the same size, other runs", OtherRunsOfSize(before.size())},
        {"cut to a third", before.substr(0, before.size() / 3)},
        {"twice as long", OtherRunsOfSize(2 * before.size())},
        {"empty", ""},
        {"NUL bytes, the same size", std::string(before.size(), '\0')},
        {"its closing lines gone",
            [&] {
                std::string text;
                std::istringstream lines(before);
                for (std::string line; std::getline(lines, line);)
                    text += line.starts_with("-----") ? "" : line + "\n";
                return text;
            }()},
    };
    const std::vector<std::vector<std::string>> queries = {
        {"--latest", "--count", "xyz"},
        {"--disks"},
        {"--disks", "--format", "jsonl", "xyz"},
        {"--format", "jsonl"},
        {"--format", "csv", "abc"},
        {"--latest", "--format", "tsv"},
        {"--duplicates", "--format", "csv"},
    };
    TemporaryDirectory directory;
    const std::string catalogue = directory / "afu.txt", replacement = directory / "other.txt",
                      done = directory / "rewritten";
    for (const auto& rewrite : rewrites) {
        WriteBytes(replacement, rewrite.after);
        for (const auto& query : queries) {
            WriteBytes(catalogue, rewrite.before);
            std::remove(done.c_str());
            std::vector<std::string> arguments = {"-c", catalogue};
            arguments.insert(arguments.end(), query.begin(), query.end());
            ProcessResult result = RunMirvelFind(arguments, "",
                {"LD_PRELOAD=" MIRVEL_REWRITE_BETWEEN_PASSES, "MIRVEL_TEST_REWRITE_FILE=" + catalogue,
                    "MIRVEL_TEST_REWRITE_WITH=" + replacement, "MIRVEL_TEST_REWRITE_DONE=" + done});
            std::string context = std::string(rewrite.name) + ": " + query.front() + " " + query.back();
            ASSERT_TRUE(Exists(done)) << context << ": the catalogue was not rewritten between the passes";
            EXPECT_EQ(result.signal, 0) << context;
            EXPECT_TRUE(result.exit_status >= 0 && result.exit_status <= 2) << context << ": " << result.exit_status;
            // Every line on standard error is the program's own; a status 2
            // comes with one.
            std::istringstream errors(result.errors);
            for (std::string line; std::getline(errors, line);)
                EXPECT_TRUE(line.starts_with("mirvel-find: ")) << context << ": " << line;
            if (result.exit_status == 2)
                EXPECT_FALSE(result.errors.empty()) << context;
        }
    }
}

} // namespace
