// What the table marks in colour, whole and byte for byte: every place a
// word or the subject text was found, in each column that can hold it;
// marks that overlap or touch joined into one; a field a pattern matched
// marked whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

// Comes before the row even with --color=always and holds no escapes, so a case only has to spell
// out its own row.
const std::string Header = "DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n";

// text as the table marks it.
std::string Marked(const std::string& text) { return "\x1B[01;31m" + text + "\x1B[m"; }

TEST(FindMarks, EveryMatchIsMarkedAndOverlappingOnesAreJoined)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    // One entry serves the cases: AO-13 twice for repeated matches, five As for a match that could
    // overlap itself, and the byte \x81, the ü of code page 437, which the table writes as two
    // bytes of UTF-8.
    WriteBytes(catalogue,
        "0012 MSG0815.TXT  QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSBahndaten AO-13 fuer AO-13 AAAAA f\x81r\r\n"
        "----- Do 05.08.93 -----\r\n");
    // The columns left of the subject, unmarked. A case that marks one of them writes the row out
    // again with the same blanks: QQ2CD keeps five after it, marked or not, because escape bytes
    // do not count towards a column's width.
    const std::string row = "   12  MSG0815.TXT   mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  ";
    // Joined marks cover the union of the matches: in AO-13, AO-1 takes characters 0 to 3 and O-13
    // takes 1 to 4, which gives one mark over 0 to 4. The search for a word goes on where its last
    // match ended, so aa is found in AAAAA at 0 and 2 and the fifth A stays plain.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {"a word, wherever it stands", {"ao-13"},
            row + "Bahndaten " + Marked("AO-13") + " fuer " + Marked("AO-13") + " AAAAA für\n"},
        {"two words that overlap", {"AO-1", "O-13"},
            row + "Bahndaten " + Marked("AO-13") + " fuer " + Marked("AO-13") + " AAAAA für\n"},
        {"a word inside another", {"AO-13", "O-1"},
            row + "Bahndaten " + Marked("AO-13") + " fuer " + Marked("AO-13") + " AAAAA für\n"},
        {"two words that touch", {"AO", "-13"},
            row + "Bahndaten " + Marked("AO-13") + " fuer " + Marked("AO-13") + " AAAAA für\n"},
        {"a word found again where it ended: one mark", {"aa"},
            row + "Bahndaten AO-13 fuer AO-13 " + Marked("AAAA") + "A für\n"},
        {"the subject text and a word that overlap", {"--subject", "fuer ao", "er a"},
            row + "Bahndaten AO-13 " + Marked("fuer AO") + "-13 AAAAA für\n"},
        {"the subject text and a word apart", {"--subject", "fuer", "bahn"},
            row + Marked("Bahn") + "daten AO-13 " + Marked("fuer") + " AO-13 AAAAA für\n"},
        {"an umlaut, marked whole in UTF-8", {"FÜR"}, row + "Bahndaten AO-13 fuer AO-13 AAAAA " + Marked("für") + "\n"},
        {"a word in the name and the addresses, the columns kept", {"qq"},
            "   12  MSG0815.TXT   mail     " + Marked("QQ") + "2CD     " + Marked("QQ") + "1ABC    " + Marked("QQ") +
                "0XYZ    1993-08-06  Bahndaten AO-13 fuer AO-13 AAAAA für\n"},
        {"a field a pattern matched, whole, a word inside it as well", {"--from", "qq2*", "2c"},
            "   12  MSG0815.TXT   mail     " + Marked("QQ2CD") +
                "     QQ1ABC    QQ0XYZ    1993-08-06  "
                "Bahndaten AO-13 fuer AO-13 AAAAA für\n"},
        {"never the disk, the kind or the date", {"12", "--name", "msg*"},
            "   12  " + Marked("MSG0815.TXT") +
                "   mail     QQ2CD     QQ1ABC    QQ0XYZ    1993-08-06  "
                "Bahndaten AO-13 fuer AO-13 AAAAA für\n"},
    };
    for (const auto& c : cases) {
        // The output is captured and not a terminal, so colour has to be forced. The value hangs
        // on an "=", since a separate argument after --color would be a word.
        std::vector<std::string> arguments = {"-c", catalogue, "--color=always"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = RunMirvelFind(arguments);
        EXPECT_EQ(result.exit_status, 0) << c.name << ": " << result.errors;
        EXPECT_EQ(result.output, Header + c.output) << c.name;
    }
}

} // namespace

} // namespace mirvel
