// A large catalogue searched on several cores answers byte for byte as on
// one: the same entries in the same order, the same line numbers, the same
// note on other lines, the same status. Blocks are made tiny here, so that
// small catalogues are read in many and every edge falls somewhere: inside
// a line, on its CRs, on its LF, inside a line longer than a block, at the
// Ctrl-Z that ends the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

std::string Mail(int number, const std::string& subject, const std::string& end = "\r\n")
{
    char head[40];
    std::snprintf(head, sizeof head, "%04d M%07d.TXT ", 1 + number / 50, number);
    return head + std::string("QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS") + subject + end;
}

std::string Closing() { return "----- Do 05.08.93 -----\r\n"; }

// Entries, every seventh holding the word, a closing line every hundred.
std::string Entries(int count, int first = 0, int every = 7)
{
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += Mail(i, i % every == 0 ? "news of Zephyr and more" : "nothing to see here");
        if (i % 100 == 99)
            text += Closing();
    }
    return text;
}

struct Case {
    const char* name;
    std::string text;
};

std::vector<Case> Cases()
{
    const std::string long_text(70 * 1024, 'x');
    const std::string longer_text(200 * 1024, 'y');
    return {
        {"entries and closing lines", Entries(3000)},
        {"other lines among them",
            Entries(500) + "a note by hand\r\n\r\n\n" + Entries(500, 500) + "12 not quite an entry zephyr\r\n" +
                Entries(500, 1000) + "garbage\n"},
        {"CR CR LF and bare LF line ends",
            Entries(300) + Mail(5000, "zephyr here", "\r\r\n") + Mail(5001, "zephyr", "\n") +
                Mail(5002, "none", "\r\r\r\r\n") + Entries(300, 300)},
        {"a Ctrl-Z tail", Entries(2000) + "\x1a" + "zephyr after the end\r\n"},
        {"lines longer than 64 KiB",
            Entries(200) + Mail(6000, "zephyr" + long_text) + Entries(200, 200) + "zephyr " + longer_text + "\r\n" +
                Mail(6001, "zephyr" + std::string(60 * 1024, 'z') + std::string(90 * 1024, '\r')) + Entries(200, 400) +
                Mail(6002, "zephyr" + longer_text, "")},
        {"a long line ends the text", Entries(100) + "zephyr " + longer_text + std::string(300, '\r')},
        {"every line matches", Entries(3000, 0, 1)},
        {"no line matches", Entries(3000, 0, 1'000'000) + "zephyr on another line\r\n"},
        {"the last entry has no line end", Entries(1000) + Mail(7000, "zephyr", "")},
        {"the text ends in CRs", Entries(1000, 0, 3) + "\r\r\r"},
        {"no entries at all", std::string(5000, '\n')},
    };
}

struct Query {
    const char* name;
    std::vector<std::string> arguments;
};

const std::vector<Query> Queries = {
    {"the table", {"zephyr"}},
    {"--count", {"--count", "zephyr"}},
    {"--subject", {"--subject", "ZEPHYR"}},
    {"many words", {"zephyr", "news", "of", "and", "more", "n", "e", "w", "s", "o"}},
    {"a word and a pattern", {"--name", "M00000*", "zephyr"}},
};

// The blocks' sizes, so that edges fall everywhere, and the cores.
const std::vector<std::string> BlockSizes = {"61", "977", "65537"};
const std::vector<std::string> Threads = {"2", "5"};

ProcessResult Find(const std::vector<std::string>& arguments, const std::string& threads, const std::string& block)
{
    return RunMirvelFind(arguments, "", {"MIRVEL_FIND_THREADS=" + threads, "MIRVEL_TEST_PARALLEL_BLOCK=" + block});
}

void ExpectSameAnswer(const std::vector<std::string>& arguments, const std::string& what)
{
    const ProcessResult one = Find(arguments, "1", "61");
    ASSERT_TRUE(one.exit_status == 0 || one.exit_status == 1) << what << ": " << one.errors;
    for (const std::string& threads : Threads) {
        for (const std::string& block : BlockSizes) {
            const ProcessResult several = Find(arguments, threads, block);
            const std::string where = what + ", " + threads + " threads, blocks of " + block;
            EXPECT_EQ(several.exit_status, one.exit_status) << where;
            EXPECT_EQ(several.errors, one.errors) << where;
            EXPECT_TRUE(several.output == one.output) << where << ": the answers differ";
        }
    }
}

TEST(FindParallel, AnswersAsOneCoreDoesOnEveryCatalogue)
{
    TemporaryDirectory directory;
    for (const Case& test : Cases()) {
        const std::string catalogue = directory / "catalogue";
        WriteBytes(catalogue, test.text);
        for (const Query& query : Queries) {
            std::vector<std::string> arguments = {"-c", catalogue};
            arguments.insert(arguments.end(), query.arguments.begin(), query.arguments.end());
            ExpectSameAnswer(arguments, std::string(test.name) + ", " + query.name);
        }
    }
}

// Each catalogue keeps its own line numbers and its own note on other
// lines, and a file given twice is read once.
TEST(FindParallel, AnswersAsOneCoreDoesOnSeveralCatalogues)
{
    TemporaryDirectory directory;
    const std::string first = directory / "first";
    const std::string second = directory / "second";
    WriteBytes(first, Entries(800) + "by hand\r\n" + Entries(800, 800));
    WriteBytes(second, "another\r\n" + Entries(1200, 0, 5) + "\x1a");
    for (const Query& query : Queries) {
        for (const std::vector<std::string>& catalogues :
            {std::vector<std::string> {"-c", first, "-c", second}, {"-c", second, "-c", first, "-c", second}}) {
            std::vector<std::string> arguments = catalogues;
            arguments.insert(arguments.end(), query.arguments.begin(), query.arguments.end());
            ExpectSameAnswer(arguments, std::string("several catalogues, ") + query.name);
        }
    }
}

// The answer is a real one: the word is found, numbered by its line.
TEST(FindParallel, FindsTheEntriesAcrossTheBlocks)
{
    TemporaryDirectory directory;
    const std::string catalogue = directory / "catalogue";
    WriteBytes(catalogue, Entries(3000));
    const ProcessResult several = Find({"-c", catalogue, "--count", "zephyr"}, "4", "977");
    EXPECT_EQ(several.exit_status, 0);
    EXPECT_EQ(several.output, "429\n");
}

} // namespace

// A catalogue cut short once it was measured, as its text is first read:
// the query stops with status 2 and the same message as on one core, and
// what was shown before is the beginning of the whole answer. (One core
// loses the window it had mapped; several cores show the blocks before
// the cut.)
TEST(FindParallel, ACatalogueCutShortWhileItIsReadStopsAsOnOneCore)
{
#if !defined(__LP64__)
    GTEST_SKIP() << "the rewrite at the first read is made on 64-bit targets only";
#endif
    TemporaryDirectory directory;
    const std::string catalogue = directory / "catalogue", replacement = directory / "cut";
    const std::string text = Entries(3000, 0, 1);
    WriteBytes(catalogue, text);
    const std::string whole = RunMirvelFind({"-c", catalogue, "zephyr"}).output;
    for (const std::size_t cut : {std::size_t {0}, text.size() / 3, text.size() / 2 + 7}) {
        WriteBytes(replacement, text.substr(0, cut));
        for (const std::string threads : {"1", "4"}) {
            WriteBytes(catalogue, text);
            const ProcessResult result = RunMirvelFind({"-c", catalogue, "zephyr"}, "",
                {"LD_PRELOAD=" MIRVEL_REWRITE_BETWEEN_PASSES, "MIRVEL_TEST_REWRITE_FILE=" + catalogue,
                    "MIRVEL_TEST_REWRITE_WITH=" + replacement, "MIRVEL_TEST_REWRITE_AT_READ=1",
                    "MIRVEL_FIND_THREADS=" + threads, "MIRVEL_TEST_PARALLEL_BLOCK=977"});
            const std::string where = "cut to " + std::to_string(cut) + " bytes, " + threads + " threads";
            EXPECT_EQ(result.exit_status, 2) << where;
            EXPECT_EQ(result.errors, "mirvel-find: " + catalogue + ": cut short while it was read\n") << where;
            EXPECT_TRUE(whole.starts_with(result.output)) << where << ": not the beginning of the answer";
            EXPECT_LT(result.output.size(), whole.size()) << where;
        }
    }
}

} // namespace mirvel
