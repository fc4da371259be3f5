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

namespace mirvel {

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
        {"--latest", "--format", "jsonl"},
        {"--latest", "--format", "csv", "abc"},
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

// When the rewrite comes: at the second pass, when --duplicates opens the
// catalogue again to read its lines back, or when a one-pass query first
// reads a run ahead (the reading after its first mapping).
enum class RewriteMoment { SecondPass, SecondOpen, ReadAhead };

// What a query rewritten at moment gives.
ProcessResult RewrittenQuery(const TemporaryDirectory& directory, const std::string& before, const std::string& after,
    const std::vector<std::string>& query, RewriteMoment moment = RewriteMoment::SecondPass)
{
    const std::string catalogue = directory / "afu.txt", replacement = directory / "other.txt",
                      done = directory / "rewritten";
    WriteBytes(catalogue, before);
    WriteBytes(replacement, after);
    std::remove(done.c_str());
    std::vector<std::string> arguments = {"-c", catalogue};
    arguments.insert(arguments.end(), query.begin(), query.end());
    std::vector<std::string> environment = {"LD_PRELOAD=" MIRVEL_REWRITE_BETWEEN_PASSES,
        "MIRVEL_TEST_REWRITE_FILE=" + catalogue, "MIRVEL_TEST_REWRITE_WITH=" + replacement,
        "MIRVEL_TEST_REWRITE_DONE=" + done};
    if (moment == RewriteMoment::SecondOpen)
        environment.push_back("MIRVEL_TEST_REWRITE_AT_OPEN=1");
    if (moment == RewriteMoment::ReadAhead)
        environment.push_back("MIRVEL_TEST_REWRITE_AT_READ=3");
    ProcessResult result = RunMirvelFind(arguments, "", environment);
    EXPECT_TRUE(Exists(done)) << query.front() << ": the catalogue was not rewritten";
    return result;
}

TEST(FindChangedCatalogue, FoundShorterOrOtherOnTheSecondPassEveryQueryStopsWithStatusTwo)
{
    const std::string before = ManyRuns();
    const struct {
        const char* name;
        std::string after;
    } rewrites[] = {
        {"cut to a third", before.substr(0, before.size() / 3)},
        {"empty", ""},
        {"its closing lines blanked, the same size",
            [&] {
                std::string text = before;
                for (std::size_t at = text.find("-----"); at != std::string::npos; at = text.find("-----", at))
                    text.replace(at, 5, "     ");
                return text;
            }()},
        {"as many entries as runs, the same size", OtherRunsOfSize(before.size())},
    };
    const std::vector<std::vector<std::string>> queries = {
        {"--latest", "--count", "xyz"},
        {"--disks"},
        {"--latest", "--format", "jsonl"},
        {"--duplicates", "--format", "csv"},
        {"--latest", "--format", "tsv"},
    };
    TemporaryDirectory directory;
    for (const auto& rewrite : rewrites) {
        for (const auto& query : queries) {
            ProcessResult result = RewrittenQuery(directory, before, rewrite.after, query);
            std::string context = std::string(rewrite.name) + ": " + query.front() + " " + query.back();
            EXPECT_EQ(result.exit_status, 2) << context;
            // Cut short while a window of it is mapped, or found so after.
            const std::string name = std::string("mirvel-find: ") + (directory / "afu.txt");
            EXPECT_TRUE(result.errors == name + ": changed while it was read\n" ||
                result.errors == name + ": cut short while it was read\n")
                << context << ": " << result.errors;
        }
    }
}

// Run dates alone are read in one pass, a run too long to wait for read
// ahead: a catalogue rewritten then gives an answer from what was read,
// and one cut short stops with status 2, never with the dates of a run
// whose end was not read.
TEST(FindChangedCatalogue, RewrittenWhileOnePassReadsARunAheadAnswersOrStopsWithAMessage)
{
    if (sizeof(long) < 8)
        GTEST_SKIP() << "reads by offset are hooked on 64-bit targets only";
    TemporaryDirectory directory;
    const std::string before = OneLongRun(100'000);
    const struct {
        const char* name;
        std::string after;
        bool cut;
    } rewrites[] = {
        {"as many runs as entries, the same size", RunsOfOneEntry(100'000, before.size()), false},
        {"NUL bytes, the same size", std::string(before.size(), '\0'), false},
        {"cut to a third", before.substr(0, before.size() / 3), true},
        {"empty", "", true},
    };
    const std::string name = std::string("mirvel-find: ") + (directory / "afu.txt");
    for (const auto& rewrite : rewrites) {
        for (const std::vector<std::string>& query :
            {std::vector<std::string> {"--format", "jsonl"}, {"--format", "csv", "xyz"}}) {
            ProcessResult result = RewrittenQuery(directory, before, rewrite.after, query, RewriteMoment::ReadAhead);
            const std::string context = std::string(rewrite.name) + ": " + query.back();
            EXPECT_EQ(result.signal, 0) << context;
            std::istringstream errors(result.errors);
            for (std::string line; std::getline(errors, line);)
                EXPECT_TRUE(line.starts_with("mirvel-find: ")) << context << ": " << line;
            if (rewrite.cut) {
                EXPECT_EQ(result.exit_status, 2) << context;
                EXPECT_TRUE(result.errors == name + ": changed while it was read\n" ||
                    result.errors == name + ": cut short while it was read\n")
                    << context << ": " << result.errors;
                // The run read ahead had no end: no entry of it was shown.
                EXPECT_EQ(result.output.find("run_date\":\"\""), std::string::npos) << context;
                EXPECT_EQ(result.output.find(",,1\r\n"), std::string::npos) << context;
            } else {
                EXPECT_TRUE(result.exit_status >= 0 && result.exit_status <= 2) << context;
                if (result.exit_status == 2)
                    EXPECT_FALSE(result.errors.empty()) << context;
            }
        }
    }
}

// Entries of disks 1 and 2 with the same keys, each line of one length.
std::string EveryEntryTwice(int entries, const std::string& subject)
{
    std::string text;
    for (unsigned disk : {1u, 2u}) {
        for (int i = 0; i < entries; ++i)
            text += Mail(disk, i, subject + std::to_string(1'000'000 + i));
        text += Closing();
    }
    return text;
}

TEST(FindChangedCatalogue, DuplicatesReadingBackALineWhoseKeyChangedStopWithStatusTwo)
{
    if (sizeof(long) < 8)
        GTEST_SKIP() << "the rewrite at the catalogue's second opening is made on 64-bit targets only";
    TemporaryDirectory directory;
    const std::string before = EveryEntryTwice(2000, "abc");
    const struct {
        const char* name;
        std::string after;
    } rewrites[] = {
        {"other subjects, the same size", EveryEntryTwice(2000, "xyz")},
        {"the same lines, moved by one byte", " " + before.substr(0, before.size() - 1)},
        {"cut short", before.substr(0, before.size() - 100)},
        {"NUL bytes, the same size", std::string(before.size(), '\0')},
    };
    const std::string changed =
        std::string("mirvel-find: ") + (directory / "afu.txt") + ": changed while it was read\n";
    for (const auto& rewrite : rewrites) {
        for (const std::vector<std::string>& query :
            {std::vector<std::string> {"--duplicates", "--count"}, {"--duplicates", "--format", "jsonl"}}) {
            ProcessResult result = RewrittenQuery(directory, before, rewrite.after, query, RewriteMoment::SecondOpen);
            EXPECT_EQ(result.exit_status, 2) << rewrite.name;
            EXPECT_EQ(result.errors, changed) << rewrite.name;
            EXPECT_EQ(result.output, "") << rewrite.name;
        }
    }
    // Unchanged, every entry stands in a group of two.
    ProcessResult unchanged =
        RewrittenQuery(directory, before, before, {"--duplicates", "--count"}, RewriteMoment::SecondOpen);
    EXPECT_EQ(unchanged.exit_status, 0) << unchanged.errors;
    EXPECT_EQ(unchanged.output, "4000\n");
}

} // namespace

} // namespace mirvel
