// --subject after mailbox headers shorter than the layout assumes: mirvel
// writes the subject further left (at column 52 after a header that ends
// in the date, at 42 after one that ends in the sender), and --subject
// still finds every subject that the plain word finds, while a full
// entry's sender and date are never taken for its subject.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

// The names of the entries a query shows, in the order shown.
std::string Names(const ProcessResult& result)
{
    std::istringstream rows(result.output);
    std::string row, names;
    std::getline(rows, row);
    while (std::getline(rows, row)) {
        std::size_t name = row.find('\t') + 1;
        if (!names.empty())
            names += ' ';
        names += row.substr(name, row.find('\t', name) - name);
    }
    return names;
}

class FindShortHeaderTest : public CatalogueRunTest { };

TEST_F(FindShortHeaderTest, SubjectFindsWhatThePlainWordFindsAfterEveryHeaderLength)
{
    AddSource("FULL.TXT", Lines(MessageHeader, "Bahndaten AO-13 voll"));
    AddSource("DATE.TXT", Lines("QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93", "Bahndaten fuer August"));
    AddSource("SENDER.TXT", Lines("QQ1ABC @QQ0XYZ   de:QQ2CD", "Bahndaten fuer Juli"));
    AddSource("LESS.TXT", Lines("QQ1 @QQ0X        de:QQ2", "Bahndaten kurz"));
    ASSERT_EQ(Run().exit_status, 0);
    auto find = [&](const std::vector<std::string>& query) {
        std::vector<std::string> arguments = {"-c", catalogue, "--format", "tsv"};
        arguments.insert(arguments.end(), query.begin(), query.end());
        return Names(RunMirvelFind(arguments));
    };
    for (const char* text : {"Bahndaten", "bahndaten fuer", "August"}) {
        EXPECT_EQ(find({"--subject", text}), find({text})) << text;
        EXPECT_NE(find({"--subject", text}), "") << text;
    }
    // The sender and the date of a header that holds its date are not its
    // subject; a shorter header's sender may be, since its subject stands
    // among them.
    EXPECT_EQ(find({"--subject", "QQ2CD"}), "SENDER.TXT");
    EXPECT_EQ(find({"--subject", "06.08.93"}), "");
    // The subject shown after a header that ends in its date begins right
    // after the date, and there is no info field.
    std::vector<std::string> arguments = {"-c", catalogue, "--format", "tsv", "--name", "DATE.TXT"};
    EXPECT_EQ(TsvColumns(RunMirvelFind(arguments).output, {"date", "info", "subject"}),
        "1993-08-06  Bahndaten fuer August\n");
}

} // namespace

} // namespace mirvel
