// The entry reader hands a sink the entries that meet the query, and
// stops once the sink has its answer.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "find/take/entry_reader.h"
#include "test_support.h"

namespace mirvel {

namespace {

// A sink that wants the line numbers of its first few entries, and no
// more; it has none of the optional functions.
struct FirstEntries {
    std::size_t wanted = 0;
    std::vector<std::uint64_t> lines = {};
};

void TakeEntry(FirstEntries& sink, const MatchedEntry& entry) { sink.lines.push_back(entry.number); }

bool HasEnough(const FirstEntries& sink) { return sink.lines.size() >= sink.wanted; }

std::vector<std::uint64_t> FirstEntryLines(const std::string& path, std::size_t wanted, OtherLines& others)
{
    Query query;
    query.words = {"ZEPHYRINE"};
    PrepareSearches(query);
    CatalogueReader reader = OpenCatalogueReader(path, false);
    FirstEntries sink {.wanted = wanted};
    ReadEntries(reader, EntryPasses {.query = query}, nullptr, sink, others);
    CloseCatalogue(reader);
    return sink.lines;
}

TEST(EntryReader, TheReadingStopsOnceTheSinkHasEnough)
{
    // Every third entry matches; a line that is no entry stands after the
    // second match and at the end.
    std::string text;
    for (int i = 1; i <= 9; ++i) {
        text += "0001 M" + std::to_string(i) + ".TXT       QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS" +
            (i % 3 == 0 ? "Zephyrine" : "Bahndaten") + "\r\n";
        if (i == 6)
            text += "no entry\r\n";
    }
    text += "no entry either\r\n----- Do 05.08.93 -----\r\n";
    test_support::TemporaryDirectory directory;
    const std::string path = directory / "afu.txt";
    test_support::WriteBytes(path, text);
    OtherLines others;
    EXPECT_EQ(FirstEntryLines(path, 2, others), (std::vector<std::uint64_t> {3, 6}));
    EXPECT_EQ(others.count, 0u); // the lines after the answer are not read
    others = {};
    EXPECT_EQ(FirstEntryLines(path, 5, others), (std::vector<std::uint64_t> {3, 6, 10}));
    EXPECT_EQ(others.count, 2u);
    EXPECT_EQ(others.first, 7u);
}

} // namespace

} // namespace mirvel
