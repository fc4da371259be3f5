// The catalogue's two ends agree: an entry written by mirvel's own writer
// from two source lines is read back by mirvel-find's entry reader into the
// very fields the source lines hold. Random sources of every layout, each
// with every slice full, so that each field stands in its columns.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "driver/catalogue_entry.h"
#include "find/read/catalogue_line.h"
#include "io/pending_error.h"
#include "io/platform_services.h"
#include "io/text_file.h"
#include "test_support.h"
#include "text/cp437.h"
#include "text/text_helpers.h"

namespace mirvel {

namespace {

using namespace test_support;

const std::string JasHeader = "NO.  DATE   UTC    FROM    TO      SUBJECT";

// What the reader must give back for one entry.
struct ExpectedFields {
    unsigned disk = 0;
    EntryKind kind = EntryKind::Mail;
    std::string name, from, to, route, date, info, subject;
};

std::string Trimmed(std::string text)
{
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Characters first to last (from 1) of line, as far as it reaches.
std::string Slice(const std::string& line, std::size_t first, std::size_t last)
{
    return first > line.size() ? "" : line.substr(first - 1, last - first + 1);
}

class SourceGenerator {
public:
    explicit SourceGenerator(unsigned seed)
        : random(seed)
    {
    }

    std::size_t Between(std::size_t low, std::size_t high)
    {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    }

    // Callsign-like text: upper-case letters, digits and "/", so that no
    // other kind's marker text can arise in a header line by chance.
    std::string Word(
        std::size_t low, std::size_t high, std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/")
    {
        std::string word(Between(low, high), ' ');
        for (char& c : word)
            c = alphabet[Between(0, alphabet.size() - 1)];
        return word;
    }

    std::string Digits(std::size_t count)
    {
        std::string digits(count, '0');
        for (char& c : digits)
            c = static_cast<char>('0' + Between(0, 9));
        return digits;
    }

    // Free text: any byte but the line ends and Ctrl-Z, code page 437
    // letters included. A draw that happens to be UTF-8 beyond ASCII is
    // drawn again: the reader would take it for a Linux text and turn it
    // into code page 437 first.
    std::string FreeText(std::size_t low, std::size_t high)
    {
        for (;;) {
            std::string text(Between(low, high), ' ');
            for (char& c : text) {
                auto byte = static_cast<unsigned char>(Between(0x20, 0xFE));
                c = static_cast<char>(byte == 0x7F ? ' ' : byte);
            }
            if (AsciiPrefixLength(text) == text.size() || !IsUtf8(text))
                return text;
        }
    }

    std::string Padded(std::string text, std::size_t width)
    {
        text.resize(width, ' ');
        return text;
    }

    std::string Name()
    {
        constexpr std::string_view NameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
        std::string name = Word(1, 8, NameCharacters);
        if (Between(0, 3) != 0) {
            name += '.';
            name += Word(1, 3, NameCharacters);
        }
        return name;
    }

    unsigned Disk() { return static_cast<unsigned>(Between(0, 1) == 0 ? Between(0, 9999) : Between(0, 65535)); }

    // A mailbox header: "@" at 3 to 10, "de:" at 18, the date at 28, the
    // extra piece at 47.
    std::pair<std::string, std::string> MailSource(ExpectedFields& fields)
    {
        std::string to = Word(1, 8);
        std::string route = Word(1, 6);
        std::string from = Word(1, 7);
        std::string date = Digits(2) + "." + Digits(2) + "." + Digits(2);
        std::string info = Word(1, 7);
        // The character before "@" is left out of the to-field.
        std::string l1 = to + (Between(0, 1) == 0 ? " " : Word(1, 1)) + "@" + route;
        // What follows the route up to "de:" is blanks or more text.
        std::size_t at = to.size() + 2;
        l1 += Between(0, 1) == 0 ? "" : Word(17 - l1.size(), 17 - l1.size());
        l1 = Padded(l1, 17) + "de:" + Padded(from, 7) + date + " " + Padded(Word(5, 5) + " #" + Word(1, 2), 10) +
            Padded(info, 7) + Word(0, 20);
        std::string l2 = FreeText(0, 255);
        fields.kind = EntryKind::Mail;
        fields.to = to;
        fields.route = Trimmed(Slice(l1, at + 1, at + 6));
        fields.from = from;
        fields.date = date;
        fields.info = info;
        fields.subject = Trimmed(l2);
        return {l1, l2};
    }

    // A JAS listing: the column header, then the first row with its date
    // month first.
    std::pair<std::string, std::string> JasSource(ExpectedFields& fields, const std::string& year)
    {
        std::string month = Digits(2), day = Digits(2);
        std::string from = Word(1, 8);
        std::string to = Between(0, 4) == 0 ? "" : Word(1, 8);
        std::string l2 = Digits(4) + " " + month + "/" + day + " " + Digits(4) + "z  " + Padded(from, 8) +
            Padded(to, 8) + FreeText(0, 60);
        std::string l1 = JasHeader;
        if (Between(0, 1) != 0) {
            l1 += ' ';
            l1 += Word(0, 20);
        }
        fields.kind = EntryKind::Jas;
        fields.from = from;
        fields.to = to;
        fields.date = day + "." + month + "." + year;
        fields.subject = Trimmed(Slice(l2, 35, 74));
        return {l1, l2};
    }

    // A DX-cluster message: "Msg #" early on, the text from 51.
    std::pair<std::string, std::string> ClusterSource(ExpectedFields& fields)
    {
        std::string l1 = "Q";
        l1 = Padded(l1 + Word(4, 5), 7) + "Msg #" + Digits(Between(1, 5));
        l1 = Padded(l1 + "  " + Word(0, 25), 50) + FreeText(0, 60);
        fields.kind = EntryKind::Cluster;
        fields.subject = Trimmed(Slice(l1, 51, 90));
        return {l1, FreeText(0, 40)};
    }

private:
    std::mt19937 random;
};

class CatalogueRoundTripTest : public ::testing::Test {
protected:
    // Writes the entry for a source of the two lines through the writer and
    // returns the catalogue line, without its line end.
    std::string WrittenEntry(unsigned disk, const std::string& name, const std::string& l1, const std::string& l2)
    {
        const std::string source = directory / "disk";
        std::filesystem::create_directories(source);
        WriteBytes(source + "/" + name, l1 + "\r\n" + l2 + "\r\n");
        std::string path = directory / "catalogue";
        unlink(path.c_str());
        TextFile catalogue;
        AssignFile(catalogue, PathText(path), "catalogue");
        CreateEmpty(catalogue);
        DirectoryEntry entry;
        entry.Name = name;
        entry.FullName = name;
        WriteCatalogueEntry(PathText(source), static_cast<std::uint16_t>(disk), entry, catalogue);
        CloseFile(catalogue);
        EXPECT_EQ(TakeErrorCode(), 0);
        std::filesystem::remove(source + "/" + name);
        std::string written = ReadBytes(path);
        EXPECT_TRUE(written.ends_with("\r\n")) << written;
        return written.substr(0, written.find("\r\n"));
    }

    TemporaryDirectory directory;
};

TEST_F(CatalogueRoundTripTest, EveryLayoutReadsBackIntoTheFieldsItWasWrittenFrom)
{
    constexpr unsigned Seed = 20040307;
    constexpr int CasesPerKind = 300;
    SourceGenerator generate(Seed);
    const std::string year(SubText(DateStamp(), 10, 2).view());
    for (int i = 0; i < 3 * CasesPerKind; ++i) {
        ExpectedFields expected;
        expected.disk = generate.Disk();
        expected.name = generate.Name();
        auto [l1, l2] = i % 3 == 0 ? generate.MailSource(expected)
            : i % 3 == 1           ? generate.JasSource(expected, year)
                                   : generate.ClusterSource(expected);
        std::string line = WrittenEntry(expected.disk, expected.name, l1, l2);
        ASSERT_EQ(ClassifyCatalogueLine(line), LineKind::Entry) << line;
        EntryFields read = ParseEntry(line);
        std::string context = "case " + std::to_string(i) + " (seed " + std::to_string(Seed) + ")\nL1: " + l1 +
            "\nL2: " + l2 + "\nentry: " + line;
        EXPECT_EQ(read.disk, expected.disk) << context;
        EXPECT_EQ(read.kind, expected.kind) << context;
        EXPECT_EQ(read.name, expected.name) << context;
        EXPECT_EQ(read.from, expected.from) << context;
        EXPECT_EQ(read.to, expected.to) << context;
        EXPECT_EQ(read.route, expected.route) << context;
        EXPECT_EQ(read.date, expected.date) << context;
        EXPECT_EQ(read.info, expected.info) << context;
        EXPECT_EQ(read.subject, expected.subject) << context;
        if (HasFailure())
            return; // one case shows the fault; hundreds more would bury it
    }
}

} // namespace

} // namespace mirvel
