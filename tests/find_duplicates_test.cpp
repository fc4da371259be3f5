// mirvel-find --duplicates, whole and byte for byte: which entries make a
// group (the key is kind, sender, addressee, the date as written and the
// subject, on two disks or more), the order of the groups and of their
// entries, and that only entries meeting the query are grouped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

// A mail entry as mirvel lays it out, every column given.
struct Mail {
    // The catalogue writes the number in four digits with leading zeros, while the answers give it
    // as a plain number: "0012" comes back as 12. Members must keep this order, because the cases
    // name them in designated initializers, which C++ accepts only in the order of declaration.
    std::string disk = "0012";
    std::string name = "A.TXT";
    std::string to = "QQ1ABC";
    std::string route = "QQ0XYZ";
    // Two entries that both keep the defaults for sender, addressee, date and subject share one
    // key, so a case spells out only what it wants to differ.
    std::string from = "QQ2CD";
    // Day, month and two-digit year, which the answers turn round: 06.08.93 is shown as
    // 1993-08-06. A date that does not exist, such as 29.02.93, is shown as an empty field but
    // still counts in the key as written.
    std::string date = "06.08.93";
    // Exactly seven characters, as Line() joins it to the subject without padding. A value of
    // another length would move the subject out of its column, so a replacement such as "712 TEC"
    // is seven long too.
    std::string info = "711 AMS";
    std::string subject = "Bahndaten";
};

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count, which std::string refuses with an exception. "A.TXT" at width 12 gets seven blanks.
std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

std::string Line(const Mail& mail)
{
    // The columns are fixed by position. The sender's seven characters run straight into the date
    // with no blank between, so the date starts at offset 43, the info at 52 and the subject at
    // 59; the subject then takes the rest of the line.
    return mail.disk + " " + Padded(mail.name, 12) + " " + Padded(mail.to, 8) + " " + Padded(mail.route, 8) + " " +
        Padded(mail.from, 7) + mail.date + " " + mail.info + mail.subject + "\r\n";
}

// The closing line of a run of 05.08.93.
const std::string Closing = "----- Do 05.08.93 -----\r\n";

// The group number leads the usual columns. An answer without any group is wholly empty, so the
// cases add this header only where rows follow.
const std::string Header = "group\tdisk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n";

TEST(FindDuplicates, WhichEntriesMakeAGroupAndInWhatOrder)
{
    const struct {
        const char* name;
        std::string catalogue;
        // Conditions added to the fixed arguments; left empty, the whole catalogue is searched for
        // groups.
        std::vector<std::string> arguments;
        std::string output; // the whole TSV answer; none: status 1
    } cases[] = {
        {"one text on two disks", Line({}) + Closing + Line({.disk = "0013", .name = "B.TXT"}) + Closing, {},
            Header +
                "1\t12\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t1\n"
                "1\t13\tB.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t3\n"},
        {"twice on one disk is no group", Line({}) + Line({.name = "B.TXT"}) + Closing, {}, ""},
        {"the group holds every entry of its key, two of one disk among them",
            Line({}) + Line({.name = "B.TXT"}) + Closing + Line({.disk = "0013"}) + Closing, {},
            Header +
                "1\t12\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t1\n"
                "1\t12\tB.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t2\n"
                "1\t13\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t4\n"},
        {"the name, the route and the info are no part of the key",
            Line({}) + Closing + Line({.disk = "0013", .name = "B.TXT", .route = "QQ9ABC", .info = "712 TEC"}) +
                Closing,
            {},
            Header +
                "1\t12\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t1\n"
                "1\t13\tB.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ9ABC\t1993-08-06\t712 TEC\tBahndaten\t1993-08-05\t3\n"},
        {"the sender, the addressee, the date and the subject are, to the byte",
            Line({}) + Closing + Line({.disk = "0013", .from = "QQ3CD"}) + Line({.disk = "0013", .to = "QQ1ABD"}) +
                Line({.disk = "0013", .date = "07.08.93"}) + Line({.disk = "0013", .subject = "BAHNDATEN"}) + Closing,
            {}, ""},
        {"a jas entry is not a mail of the same sender, addressee, date and subject",
            Line({}) + Closing + "0013 JASLIST.TXT  QQ2CD    QQ1ABC   QQ2CD  06.08.93  <JAS> Bahndaten\r\n" + Closing,
            {}, ""},
        {"the date as written, even of a day that does not exist",
            Line({.date = "29.02.93"}) + Closing + Line({.disk = "0013", .date = "29.02.93"}) + Closing, {},
            Header +
                "1\t12\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t\t711 AMS\tBahndaten\t1993-08-05\t1\n"
                "1\t13\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t\t711 AMS\tBahndaten\t1993-08-05\t3\n"},
        {"blanks after the subject do not count",
            Line({.subject = "Bahndaten  "}) + Closing + Line({.disk = "0013"}) + Closing, {},
            Header +
                "1\t12\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t1\n"
                "1\t13\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t3\n"},
        {"groups in the order of their first entries, each in the catalogue's order",
            Line({.name = "Y.TXT", .subject = "Y"}) + Line({.name = "X.TXT", .subject = "X"}) + Closing +
                Line({.disk = "0013", .name = "X.TXT", .subject = "X"}) + Line({.disk = "0014", .subject = "Z"}) +
                Closing + Line({.disk = "0014", .name = "Y.TXT", .subject = "Y"}) +
                Line({.disk = "0015", .subject = "Z"}) + Closing,
            {},
            Header +
                "1\t12\tY.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tY\t1993-08-05\t1\n"
                "1\t14\tY.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tY\t\t7\n"
                "2\t12\tX.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tX\t1993-08-05\t2\n"
                "2\t13\tX.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tX\t\t4\n"
                "3\t14\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tZ\t1993-08-05\t5\n"
                "3\t15\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tZ\t1993-08-05\t8\n"},
        // The other conditions choose the entries; the groups are formed
        // among those alone.
        {"only entries that meet the query",
            Line({}) + Closing + Line({.disk = "0013"}) + Closing + Line({.disk = "0014"}) + Closing,
            {"--disk", "13-14"},
            Header +
                "1\t13\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t3\n"
                "1\t14\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tBahndaten\t1993-08-05\t5\n"},
        {"no group left where the query keeps one disk", Line({}) + Closing + Line({.disk = "0013"}) + Closing,
            {"--disk", "12"}, ""},
        {"with --latest, a disk's earlier runs do not count",
            Line({}) + Closing + Line({.disk = "0013"}) + Closing + Line({.subject = "neu"}) + Closing, {"--latest"},
            ""},
    };
    for (const auto& c : cases) {
        TemporaryDirectory directory;
        std::string catalogue = directory / "afu.txt";
        WriteBytes(catalogue, c.catalogue);
        // TSV rather than the table, since it also gives the info, the run date and the line
        // number, which tell apart entries that otherwise look alike.
        std::vector<std::string> arguments = {"-c", catalogue, "--duplicates", "--format", "tsv"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = RunMirvelFind(arguments);
        // Status 1 means that nothing was found and is no error, so standard error must stay empty
        // for these cases as well.
        EXPECT_EQ(result.exit_status, c.output.empty() ? 1 : 0) << c.name << ": " << result.errors;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.errors, "") << c.name;
    }
}

TEST(FindDuplicates, TheTableLeavesAnEmptyLineBetweenGroups)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    WriteBytes(catalogue,
        Line({.subject = "eins"}) + Line({.name = "B.TXT", .subject = "zwei"}) + Closing +
            Line({.disk = "0013", .subject = "eins"}) + Line({.disk = "0013", .name = "B.TXT", .subject = "zwei"}) +
            Closing);
    ProcessResult table = RunMirvelFind({"-c", catalogue, "--duplicates"});
    EXPECT_EQ(table.exit_status, 0) << table.errors;
    // The empty line stands only between the two groups, with none after the heading or after the
    // last row.
    EXPECT_EQ(table.output,
        "GROUP  DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n"
        "    1     12  A.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  eins\n"
        "    1     13  A.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  eins\n"
        "\n"
        "    2     12  B.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  zwei\n"
        "    2     13  B.TXT         mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  zwei\n");
    // The count is of entries and not of groups: two groups of two give 4.
    EXPECT_EQ(RunMirvelFind({"-c", catalogue, "--duplicates", "--count"}).output, "4\n");
}

} // namespace

} // namespace mirvel
