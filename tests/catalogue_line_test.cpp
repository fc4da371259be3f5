// Entry lines to records, for each layout, with the shifts that short
// source lines and five-digit disk numbers cause.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "find/print/cp437_text.h"
#include "find/read/catalogue_line.h"
#include "text/cp437.h"

namespace mirvel {

namespace {

struct LineCase {
    const char* name;
    std::string line;
    LineKind line_kind;
    EntryKind kind;
    unsigned disk;
    std::string file, from, to, route, date, info, subject;
    std::string day = "?"; // the date as YYYY-MM-DD, empty when that day does not exist; "?" not checked
};

std::string IsoDay(const CalendarDate& date)
{
    if (!IsRealDate(date))
        return "";
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

TEST(CatalogueLine, EntriesSplitIntoFieldsByMeaning)
{
    const LineCase cases[] = {
        {"mail", "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten AO-13 fuer August",
            LineKind::Entry, EntryKind::Mail, 12, "MSG0815.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "06.08.93", "711 AMS",
            "Bahndaten AO-13 fuer August"},
        {"mail, five-digit disk", "12345 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten",
            LineKind::Entry, EntryKind::Mail, 12345, "MSG0815.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "06.08.93", "711 AMS",
            "Bahndaten"},
        {"mail, no second line", "0007 A.B          Q        QQ0XYZ   QQ2CD  06.08.93 711 AMS", LineKind::Entry,
            EntryKind::Mail, 7, "A.B", "QQ2CD", "Q", "QQ0XYZ", "06.08.93", "711 AMS", ""},
        {"mail, a first line too short for its slices: fields by their columns all the same",
            "0007 A.B          QQ1ABC   QQ0XYZ   QQ2Kurz", LineKind::Entry, EntryKind::Mail, 7, "A.B", "QQ2Kurz",
            "QQ1ABC", "QQ0XYZ", "", "", ""},
        {"mail, a header without its #BID part: the subject moves into the info columns",
            "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 Bahndaten AO-13 fuer August", LineKind::Entry,
            EntryKind::Mail, 12, "MSG0815.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "06.08.93", "Bahndat",
            "en AO-13 fuer August", "1993-08-06"},
        {"mail, a subject holding <JAS> right of column 54 stays mail",
            "0012 MSG.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSDie <JAS> Liste", LineKind::Entry,
            EntryKind::Mail, 12, "MSG.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "06.08.93", "711 AMS", "Die <JAS> Liste",
            "1993-08-06"},
        {"mail, a short header and <JAS> in the subject right of column 54: still mail",
            "0012 MSG.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08 Bahndaten mit <JAS> drin", LineKind::Entry,
            EntryKind::Mail, 12, "MSG.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "06.08 Ba", "ndaten", "mit <JAS> drin", ""},
        {"mail, a <JAS> one column right of the marker's place is text",
            "0012 MSG.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93   <JAS> Text", LineKind::Entry, EntryKind::Mail, 12,
            "MSG.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "06.08.93", "<JAS>", "Text", "1993-08-06"},
        {"mail, a day that does not exist is no date", "0012 MSG.TXT      QQ1ABC   QQ0XYZ   QQ2CD  29.02.93 711 AMSx",
            LineKind::Entry, EntryKind::Mail, 12, "MSG.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "29.02.93", "711 AMS", "x",
            ""},
        {"mail, 29 February of a leap year", "0012 MSG.TXT      QQ1ABC   QQ0XYZ   QQ2CD  29.02.96 711 AMSx",
            LineKind::Entry, EntryKind::Mail, 12, "MSG.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "29.02.96", "711 AMS", "x",
            "1996-02-29"},
        {"no layout fits (column 27 is not blank): everything from column 19 on is the subject",
            "0012 ODD.TXT      QQ1ABC  XQQ0XYZ   rest  ", LineKind::Entry, EntryKind::Mail, 12, "ODD.TXT", "", "", "",
            "", "", "QQ1ABC  XQQ0XYZ   rest  "},
        {"no layout fits, five-digit disk", "12345 ODD.TXT      QQ1ABC   QQ0XYZ  Xrest", LineKind::Entry,
            EntryKind::Mail, 12345, "ODD.TXT", "", "", "", "", "", "QQ1ABC   QQ0XYZ  Xrest"},
        {"a 12-character name", "0001 ABCDEFGH.TXT QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSx", LineKind::Entry,
            EntryKind::Mail, 1, "ABCDEFGH.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "06.08.93", "711 AMS", "x"},
        {"umlauts and control bytes kept as bytes",
            "0001 F\x81R.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS\x1B[2J F\x9AR", LineKind::Entry,
            EntryKind::Mail, 1, "F\x81R.TXT", "QQ2CD", "QQ1ABC", "QQ0XYZ", "06.08.93", "711 AMS", "\x1B[2J F\x9AR"},
        {"jas", "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.26  <JAS> Keplerdaten AO-13", LineKind::Entry,
            EntryKind::Jas, 12, "JASLIST.TXT", "QQ1ABC", "ALL", "", "05.08.26", "", "Keplerdaten AO-13", "2026-08-05"},
        {"jas, empty subject, trailing blanks stripped by a hand edit",
            "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.26  <JAS>", LineKind::Entry, EntryKind::Jas, 12,
            "JASLIST.TXT", "QQ1ABC", "ALL", "", "05.08.26", "", "", "2026-08-05"},
        {"jas, 29 February catalogued in a year without it",
            "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 29.02.97  <JAS> K", LineKind::Entry, EntryKind::Jas, 12,
            "JASLIST.TXT", "QQ1ABC", "ALL", "", "29.02.97", "", "K", ""},
        {"a <JAS> without a blank after it is no marker", "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.26  <JAS>x",
            LineKind::Entry, EntryKind::Mail, 12, "JASLIST.TXT", "QQ1ABC", "QQ1ABC", "ALL", "05.08.26", "<JAS>x", "",
            "2026-08-05"},
        {"jas, five-digit disk", "65535 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.26  <JAS> K", LineKind::Entry,
            EntryKind::Jas, 65535, "JASLIST.TXT", "QQ1ABC", "ALL", "", "05.08.26", "", "K"},
        {"jas, empty second line: found by its marker", "0012 JASLIST.TXT    ..04  <JAS> ", LineKind::Entry,
            EntryKind::Jas, 12, "JASLIST.TXT", "", "", "", "..04", "", ""},
        {"jas, short second line", "0012 JASLIST.TXT  QQ1AB  QQ1AB05.08.04  <JAS> ", LineKind::Entry, EntryKind::Jas,
            12, "JASLIST.TXT", "QQ1AB", "", "", "05.08.04", "", ""},
        {"cluster", "0012 CLUSTER.TXT                    Cluster                 AO-13 wieder aktiv", LineKind::Entry,
            EntryKind::Cluster, 12, "CLUSTER.TXT", "", "", "", "", "", "AO-13 wieder aktiv"},
        {"cluster, short first line", "0012 CLUSTER.TXT                    Cluster                ", LineKind::Entry,
            EntryKind::Cluster, 12, "CLUSTER.TXT", "", "", "", "", "", ""},
        {"cluster, trailing blanks stripped", "0012 CLUSTER.TXT                    Cluster", LineKind::Entry,
            EntryKind::Cluster, 12, "CLUSTER.TXT", "", "", "", "", "", ""},
        {"cluster, some trailing blanks left", "0012 CLUSTER.TXT                    Cluster     ", LineKind::Entry,
            EntryKind::Cluster, 12, "CLUSTER.TXT", "", "", "", "", "", ""},
        {"cluster, five-digit disk", "10000 CLUSTER.TXT                    Cluster                 DX", LineKind::Entry,
            EntryKind::Cluster, 10000, "CLUSTER.TXT", "", "", "", "", "", "DX"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ClassifyCatalogueLine(c.line), c.line_kind) << c.name;
        EntryFields fields = ParseEntry(c.line);
        EXPECT_EQ(fields.kind, c.kind) << c.name;
        EXPECT_EQ(fields.disk, c.disk) << c.name;
        EXPECT_EQ(fields.name, c.file) << c.name;
        EXPECT_EQ(fields.from, c.from) << c.name;
        EXPECT_EQ(fields.to, c.to) << c.name;
        EXPECT_EQ(fields.route, c.route) << c.name;
        EXPECT_EQ(fields.date, c.date) << c.name;
        EXPECT_EQ(fields.info, c.info) << c.name;
        EXPECT_EQ(fields.subject, c.subject) << c.name;
        if (c.day != "?")
            EXPECT_EQ(IsoDay(fields.day), c.day) << c.name;
    }
}

// Where --subject looks: a mail entry's text from column 53 on where the
// date stands in its place with a blank after it, from column 52 on where
// the date is followed by text at once (a header that ended in its date),
// else from column 37 on, since a short header moves the subject left; a
// JAS entry's text after its marker, whose blanks are the marker's and not
// the subject's.
TEST(CatalogueLine, WhereTheSubjectIsLookedFor)
{
    const struct {
        const char* name;
        std::string line;
        std::string area;
    } cases[] = {
        {"mail", "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten", "711 AMSBahndaten"},
        {"mail, short header", "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 Bahndaten", "Bahndaten"},
        {"mail, header ending in the date", "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93Bahndaten",
            "Bahndaten"},
        {"mail, header ending in the sender", "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CDBahndaten fuer August",
            "QQ2CDBahndaten fuer August"},
        {"mail, five-digit disk, header ending in the date",
            "10012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93Bahndaten", "Bahndaten"},
        {"mail, five-digit disk", "10012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten",
            "711 AMSBahndaten"},
        {"mail, a day that does not exist in its place", "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  31.02.93 Text",
            "Text"},
        {"mail, no date shape", "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08:93 Text", "QQ2CD  06.08:93 Text"},
        {"mail, a day that does not exist, text right after it",
            "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  31.02.93Text", "Text"},
        {"mail, ends after the date", "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93", "QQ2CD  06.08.93"},
        {"jas", "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.26  <JAS> Keplerdaten", "Keplerdaten"},
        {"jas, empty subject", "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.26  <JAS> ", ""},
        {"jas, blanks stripped", "0012 JASLIST.TXT  QQ1ABC   ALL      QQ1ABC 05.08.26  <JAS>", ""},
        {"jas, moved left", "0012 JASLIST.TXT  QQ1AB  QQ1AB05.08.04  <JAS>  AO-13", " AO-13"},
        {"cluster", "0012 CLUSTER.TXT                    Cluster                AO-13", "AO-13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseEntry(c.line).subject_area, c.area) << c.name;
}

TEST(CatalogueLine, ClosingLinesAndEverythingElse)
{
    const struct {
        std::string line;
        LineKind kind;
    } cases[] = {
        {"----- Do 05.08.93 -----", LineKind::Closing},
        {"----- So 07.03.04 -----", LineKind::Closing},
        {"----- Xx 05.08.93 -----", LineKind::Other},
        // A closing line ends its run whatever its date says.
        {"----- Do 45.08.93 -----", LineKind::Closing},
        {"----- Do 31.02.93 -----", LineKind::Closing},
        {"----- Do 0a.08.93 -----", LineKind::Other},
        {"----- Do 05-08-93 -----", LineKind::Other},
        {"----- DO 05.08.93 -----", LineKind::Other},
        {"----- Do 05.08.93 ----- ", LineKind::Other},
        {"", LineKind::Other},
        {"hand edit: disk 12 is lost", LineKind::Other},
        {"012 MSG.TXT      QQ1ABC", LineKind::Other},
        {"01234 MSG.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93", LineKind::Other}, // five digits only from 10000
        // A disk number has 16 bits: no run writes a disk above 65535.
        {"65535 MSG.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93", LineKind::Entry},
        {"65536 MSG.TXT      QQ1ABC   QQ0XYZ   QQ2CD  06.08.93", LineKind::Other},
        {"70000 JAS.TXT      QQ1ABC   ALL      QQ1ABC 05.08.04  <JAS> x", LineKind::Other},
        {"0012 MSG", LineKind::Other},
        {std::string("\0\xFF\x1A garbage", 11), LineKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyCatalogueLine(c.line), c.kind) << c.line;
    CalendarDate day = ClosingLineDate("----- Do 05.08.93 -----");
    EXPECT_EQ(day.year, 1993);
    EXPECT_EQ(ClosingLineDate("----- Mi 23.12.26 -----").year, 2026);
    EXPECT_FALSE(IsRealDate(ClosingLineDate("----- Do 31.02.93 -----")));
}

TEST(CatalogueLine, TwoDigitYears)
{
    EXPECT_EQ(ParseShortDate("01.01.80").year, 1980);
    EXPECT_EQ(ParseShortDate("31.12.99").year, 1999);
    EXPECT_EQ(ParseShortDate("01.01.00").year, 2000);
    EXPECT_EQ(ParseShortDate("01.01.79").year, 2079);
    EXPECT_FALSE(IsRealDate(ParseShortDate("00.01.93")));
    EXPECT_FALSE(IsRealDate(ParseShortDate("01.13.93")));
    EXPECT_FALSE(IsRealDate(ParseShortDate("..04")));
}

// The quick test that lets the scanner pass over most entries says "entry"
// only where the full reading does, and leaves every other line to it.
TEST(CatalogueLine, TheQuickEntryTestNeverCallsAnotherLineAnEntry)
{
    const struct {
        std::string line;
        bool quick;
    } cases[] = {
        {"0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten", true},
        {"0000 A.B          x", true},
        {"0012 MSG0815.TXT  ", true},
        {"0012 MSG0815.TXT ", false},         // too short for the blank after the name
        {"12345 MSG0815.TXT  QQ1ABC", false}, // five digits: the full reading decides
        {"01234 MSG0815.TXT  QQ1ABC", false},
        {"012A MSG0815.TXT  QQ1ABC", false},
        {"0:12 MSG0815.TXT  QQ1ABC", false},
        {"0012-MSG0815.TXT  QQ1ABC", false},
        {"0012 MSG0815.TXTXY QQ1ABC", false},
        {"----- Do 05.08.93 -----", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BeginsLikeEntry(c.line), c.quick) << '"' << c.line << '"';
        if (BeginsLikeEntry(c.line))
            EXPECT_EQ(ClassifyCatalogueLine(c.line), LineKind::Entry) << '"' << c.line << '"';
    }
    // Every byte in each of the places the quick test looks at.
    std::string line = "0012 MSG0815.TXT  QQ1ABC";
    for (std::size_t at : {0u, 1u, 2u, 3u, 4u, 17u}) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string changed = line;
            changed[at] = static_cast<char>(byte);
            if (BeginsLikeEntry(changed))
                EXPECT_EQ(ClassifyCatalogueLine(changed), LineKind::Entry) << at << ": " << byte;
        }
    }
}

// Trailing blanks go however many there are, and only they: a padded
// field is trimmed several bytes at a time.
TEST(CatalogueLine, TrailingBlanksOfAnyCountAreDropped)
{
    const std::string head = "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS";
    for (const std::string subject : {"", "a", "a b", "Bahndaten  AO-13", "x       y",
             "\x84"
             "berall"}) {
        for (std::size_t blanks = 0; blanks <= 20; ++blanks) {
            std::string line = head + subject + std::string(blanks, ' ');
            EXPECT_EQ(ParseEntry(line).subject, subject) << '"' << line << '"';
        }
    }
}

// Texts of every length up to 40 with one or two bytes that are not
// printable ASCII at every place, or none: the quick ways through the text
// (a short one in two pieces, sixteen bytes at a time up to a glyph, the
// rest in its last sixteen) give what the byte-by-byte one does.
TEST(Cp437, TextsOfEveryLengthBecomeUtf8ByteForByte)
{
    // 0x1F and 0x7F stand just outside printable ASCII on either side.
    const std::string odd = {'\0', '\x84', '\x7F', '\x1B', '\x1F', '\x80', '\xFF'};
    for (std::size_t kind = 0; kind < odd.size(); ++kind) {
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (std::size_t second = at; second <= length; second += length < 20 ? 1 : 5) {
                    std::string text;
                    for (std::size_t i = 0; i < length; ++i)
                        text.push_back(static_cast<char>('A' + i % 26));
                    if (at < length)
                        text[at] = odd[kind];
                    if (second < length)
                        text[second] = odd[(kind + 1) % odd.size()];
                    std::string expected;
                    for (char byte : text)
                        expected += Cp437ByteAsUtf8(static_cast<unsigned char>(byte));
                    // Printable bytes after the text, which must not be taken.
                    const std::string followed = text + "################";
                    std::string written = "before:";
                    AppendCp437AsUtf8(written, std::string_view(followed).substr(0, length));
                    ASSERT_EQ(written, "before:" + expected)
                        << length << " bytes, odd ones at " << at << " and " << second;
                }
            }
        }
    }
}

TEST(Cp437, EveryByteBecomesPrintableUtf8AndBack)
{
    for (int byte = 0; byte < 256; ++byte) {
        std::string utf8(Cp437ByteAsUtf8(static_cast<unsigned char>(byte)));
        ASSERT_FALSE(utf8.empty()) << byte;
        // No control character reaches a terminal. A byte that is not
        // printable ASCII becomes bytes above 0x7F, or a blank: none that
        // CSV or JSON must escape, which the escaping writers count on.
        const bool printable = byte >= 0x20 && byte < 0x7F;
        for (char c : utf8) {
            const auto out = static_cast<unsigned char>(c);
            EXPECT_TRUE(out >= 0x20 && out != 0x7F) << byte;
            EXPECT_TRUE(printable || out >= 0x80 || out == ' ') << byte;
        }
        std::string back, unmatched;
        ASSERT_TRUE(Utf8ToCp437(utf8, back, unmatched)) << byte;
        if (byte != 0) // 0x00 shows as a blank, which reads back as 0x20
            EXPECT_EQ(back, std::string(1, static_cast<char>(byte))) << byte;
    }
    std::string cp437, unmatched;
    EXPECT_FALSE(Utf8ToCp437("f€r", cp437, unmatched));
    EXPECT_EQ(unmatched, "€");
    EXPECT_FALSE(Utf8ToCp437("\xFF", cp437, unmatched)) << "not UTF-8";
}

} // namespace

} // namespace mirvel
