// Golden runs of the real executable: every layout of the catalogue line,
// compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "run_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

// Feeds small source texts to the program and holds the catalogue it writes against literal
// expected lines. A test hands ExpectCatalogue its cases and a disk number; that helper stores the
// files, makes one run and joins the expected lines in the order of the echoed names, so no test
// depends on the order in which the run meets its files. The constants here are sources that
// several tests share. The year test does without the helper, because it sets its own clock and so
// gets another closing line.
const std::string JasHeader = "NO.  DATE   UTC    FROM    TO      SUBJECT";
// The subject starts at character 35 and 40 characters of it reach the entry, so this row is long
// enough to show the cut: the entry ends in "Teil 2 " with the last blank kept. The date stands
// month first: 08/05 is catalogued as 05.08.
const std::string JasRow =
    "4711 08/05 1432z  QQ1ABC  ALL     Keplerdaten AO-13 vom 5. August, Teil 2 von 3 (Fortsetzung)";
// The entry takes characters 51 to 90. Character 51 is still a blank here, so the expected lines
// have one blank more before "AO-13" than the layout itself puts there, and character 90 is the
// "i" of "aktiv", which leaves "akti".
const std::string ClusterLine =
    "QQ9ZZ  Msg #1234  de QQ1ABC 05-Aug-1993 2130Z      AO-13 Transponder ab 22 UTC wieder aktiv, bitte QSL via Buero";
const std::string LongSecondLine = [] {
    std::string line;
    // Each turn adds twelve characters, so the loop stops at 264 and the cut to 255 leaves 21
    // whole pieces and "Lan". The line thus ends in a letter, and a lost last character would
    // show.
    while (line.size() < 255)
        line += "Lange Zeile ";
    return line.substr(0, 255);
}();

struct SourceCase {
    std::string name;
    std::string content;
    std::string entry; // the catalogue line it must give, or empty for none
};

class CatalogueEntryTest : public CatalogueRunTest {
protected:
    // Runs over the cases and checks the catalogue byte for byte, in the
    // order in which the run echoed the names.
    void ExpectCatalogue(const std::vector<SourceCase>& cases, const std::string& disk)
    {
        std::map<std::string, std::string> entries;
        for (const auto& c : cases) {
            AddSource(c.name, c.content);
            // The name is the key by which an echo finds its entry. Names that agree in their
            // first twelve characters would overwrite each other here, so the cases of one call
            // must differ within them.
            entries[c.name.substr(0, 12)] = c.entry;
        }
        ProcessResult result = Run(disk + "\n");
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_EQ(result.exit_status, 0) << result.output;
        // Checked before the echo is cut out below, where substr would throw on an output shorter
        // than the prompt.
        ASSERT_EQ(result.output.substr(0, Prompt.size()), Prompt);

        std::string expected;
        std::istringstream echoed(result.output.substr(Prompt.size()));
        std::size_t echo_count = 0;
        for (std::string name; std::getline(echoed, name); ++echo_count) {
            // Must come before the lookup: operator[] would add an empty entry for an unknown
            // name, and the stray echo would pass for a file that gives no line.
            ASSERT_TRUE(entries.count(name)) << "unexpected echo " << name;
            expected += entries[name];
        }
        EXPECT_EQ(echo_count, cases.size()) << "every file is echoed once";
        // One run adds one closing line after its entries, and files without an entry leave no
        // trace before it.
        expected += PinnedClosingLine;
        EXPECT_EQ(Catalogue(), expected);
    }
};

// Slices beyond the end of a source line come out empty and are not padded: in SHORTHDR.TXT the
// header ends at "QQ2", so the subject follows at once as "QQ2Rest". MSGHDR.TXT shows that "Msg #"
// outweighs a complete mail header: the file is catalogued as Cluster, with the header's text from
// character 51 on.
TEST_F(CatalogueEntryTest, EveryLayoutWithFullAndShortLines)
{
    ExpectCatalogue(
        {
            {"KIND0.TXT", Lines(MessageHeader, "Satellitenbahndaten fuer August"),
                "0007 KIND0.TXT    QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSSatellitenbahndaten fuer August\r\n"},
            {"NOLINE2.TXT", MessageHeader + "\r\n", "0007 NOLINE2.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS\r\n"},
            {"AT3.TXT", Lines("Q @QQ0XYZ        de:QQ2CD  06.08.93 12:34z  #4711 AMSAT  2345 Bytes", "Betreff"),
                "0007 AT3.TXT      Q        QQ0XYZ   QQ2CD  06.08.93 711 AMSBetreff\r\n"},
            {"ABCDEFGH.TXT", Lines(MessageHeader, "Zwoelf"),
                "0007 ABCDEFGH.TXT QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSZwoelf\r\n"},
            {"A.B", Lines(MessageHeader, "Kurz"),
                "0007 A.B          QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSKurz\r\n"},
            // The character just before "@" is left out; the route is six characters.
            {"BEFOREAT.TXT", Lines("QQ1ABCD@QQ0XYZ   de:QQ2CD  06.08.93 12:34z  #4711 AMSAT  2345 Bytes", "Betreff"),
                "0007 BEFOREAT.TXT QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBetreff\r\n"},
            {"ROUTE7.TXT", Lines("QQ1ABC @QQ0XYZAB de:QQ2CD  06.08.93 12:34z  #4711 AMSAT  2345 Bytes", "Betreff"),
                "0007 ROUTE7.TXT   QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBetreff\r\n"},
            {"SHORTHDR.TXT", Lines("QQ1 @QQ0X        de:QQ2", "Rest"),
                "0007 SHORTHDR.TXT QQ1      QQ0X     QQ2Rest\r\n"},
            {"JAS.TXT", Lines(JasHeader, JasRow),
                "0007 JAS.TXT      QQ1ABC   ALL      QQ1ABC 05.08.04  <JAS> Keplerdaten AO-13 vom 5. August, Teil 2 "
                "\r\n"},
            {"JASEMPTY.TXT", JasHeader + "\r\n\r\n", "0007 JASEMPTY.TXT   ..04  <JAS> \r\n"},
            {"JASSHORT.TXT", Lines(JasHeader + " more", "4711 08/05"), "0007 JASSHORT.TXT   05.08.04  <JAS> \r\n"},
            {"CLUSTER.TXT", Lines(ClusterLine, "second"),
                "0007 CLUSTER.TXT                    Cluster                 AO-13 Transponder ab 22 UTC wieder "
                "akti\r\n"},
            {"CLSHORT.TXT", Lines("QQ9ZZ  Msg #1234  de QQ1ABC", "second"),
                "0007 CLSHORT.TXT                    Cluster                \r\n"},
            {"MSGHDR.TXT", Lines(MessageHeader + " Msg #12", "x"),
                "0007 MSGHDR.TXT                     Cluster                AMSAT  2345 Bytes Msg #12\r\n"},
            // Kinds without a layout: read and echoed, but no line.
            {"NUMBERED.TXT", Lines(" 1234. Zeile", "x"), ""},
            {"DXSPOT.TXT", Lines("DX de QQ1AB:     14025.0  QQ9ZZ        cq test       1234Z", "x"), ""},
            {"TOLOCAL.TXT", Lines("To LOCAL de QQ1AB <1200Z> : hello", "x"), ""},
            {"PROMPT.TXT", Lines("QQ1ABC de QQ0XY> ", "x"), ""},
            {"TRANSFER.TXT", Lines("1234567890Transfer: abc", "x"), ""},
            {"RUDAK.TXT", Lines("QQ1AB de RUDAK>", "x"), ""},
            {"UNKNOWN.TXT", Lines("Hallo", "x"), ""},
            {"EMPTY.TXT", "", ""},
        },
        "7");
}

// The number is filled up to four digits, not cut to them, so 65535, the largest 16-bit value,
// pushes the rest of the line one column to the right.
TEST_F(CatalogueEntryTest, AFiveDigitDiskNumberMovesEveryColumn)
{
    ExpectCatalogue(
        {
            {"KIND0.TXT", Lines(MessageHeader, "Satellitenbahndaten fuer August"),
                "65535 KIND0.TXT    QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSSatellitenbahndaten fuer August\r\n"},
            {"JAS.TXT", Lines(JasHeader, JasRow),
                "65535 JAS.TXT      QQ1ABC   ALL      QQ1ABC 05.08.04  <JAS> Keplerdaten AO-13 vom 5. August, Teil 2 "
                "\r\n"},
            {"CLUSTER.TXT", Lines(ClusterLine, "second"),
                "65535 CLUSTER.TXT                    Cluster                 AO-13 Transponder ab 22 UTC wieder "
                "akti\r\n"},
        },
        "65535");
}

TEST_F(CatalogueEntryTest, AnEntryIsNeverCutTo255Characters)
{
    const std::string prefix = "0007 LONG.TXT     QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS";
    ExpectCatalogue({{"LONG.TXT", Lines(MessageHeader, LongSecondLine), prefix + LongSecondLine + "\r\n"}}, "7");
    std::string catalogue_text = Catalogue();
    // The prefix has 59 characters and the subject 255, so the first line end stands at index 59 +
    // 255 = 314.
    EXPECT_EQ(catalogue_text.find("\r\n"), 314u);
}

TEST_F(CatalogueEntryTest, TheLongestEntryWithAFiveDigitDiskNumber)
{
    const std::string prefix = "65535 LONG.TXT     QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS";
    ExpectCatalogue({{"LONG.TXT", Lines(MessageHeader, LongSecondLine), prefix + LongSecondLine + "\r\n"}}, "65535");
    // One more digit in the disk number makes the prefix 60 characters: 60 + 255 = 315.
    EXPECT_EQ(Catalogue().find("\r\n"), 315u);
}

// A JAS row names only month and day, so 08/05 becomes 05.08.99 under a clock set to 1999. The
// closing line follows the same clock, which is why the whole catalogue is spelled out here.
TEST_F(CatalogueEntryTest, TheJasYearIsTheYearOfTheRun)
{
    AddSource("JAS.TXT", Lines(JasHeader, JasRow));
    std::vector<std::string> environment = {"MIRVEL_TEST_CLOCK=1999-12-31 12:00:00"};
    ProcessResult result = RunWith("1\n", {"/S" + source, "/D" + catalogue}, environment);
    ASSERT_EQ(result.exit_status, 0);
    EXPECT_EQ(Catalogue(),
        "0001 JAS.TXT      QQ1ABC   ALL      QQ1ABC 05.08.99  <JAS> Keplerdaten AO-13 vom 5. August, Teil 2 \r\n"
        "----- Fr 31.12.99 -----\r\n");
}

// The umlaut literals are split before "e" because it is a hex digit and would otherwise be read
// as part of the \xE1 escape.
TEST_F(CatalogueEntryTest, SourceLineEndsAndBytesAreTakenAsTheyAre)
{
    ExpectCatalogue(
        {
            // A line feed alone ends a line too: the entry keeps its
            // subject and stays one catalogue line.
            {"UNIX.TXT", MessageHeader + "\nsecond\n",
                "0007 UNIX.TXT     QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSsecond\r\n"},
            // A Ctrl-Z ends the text; the second line is empty.
            {"CTRLZ.TXT", MessageHeader + "\r\n\x1Asecond\r\n",
                "0007 CTRLZ.TXT    QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS\r\n"},
            // Code page 437 bytes go through unchanged.
            {"UMLAUT.TXT",
                Lines(MessageHeader,
                    "Gr\x81\xE1"
                    "e aus M\x81nchen"),
                "0007 UMLAUT.TXT   QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSGr\x81\xE1"
                "e aus M\x81nchen\r\n"},
        },
        "7");
}

} // namespace

namespace {

using namespace test_support;

} // namespace

} // namespace mirvel
