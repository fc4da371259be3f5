// Names made on Linux cut to 12 characters of code page 437, and the
// character set the locale's variables name.
#include <gtest/gtest.h>

#include <string>

#include "text/cp437.h"
#include "text/locale_charset.h"

namespace mirvel {

namespace {

// A name is taken as UTF-8 only if all of it is valid; otherwise each byte stands for a code page
// 437 character. The cut counts characters, not bytes: the umlaut case keeps 12 characters that
// took 15 bytes in UTF-8.
TEST(Cp437NameTest, TheFirst12CharactersInCodePage437)
{
    // Some literals are split because a hex escape swallows every hex digit after it: "\x9F"
    // followed directly by "e" would be read as one number. ED A0 80 and ED BF BF encode the
    // surrogates D800 and DFFF, so those names keep even their valid C3 BC unchanged. ED 9F BF is
    // D7FF, a valid character that code page 437 lacks, hence the single question mark.
    const struct {
        const char* name;
        std::string host_name;
        std::string expected;
    } cases[] = {
        {"ASCII", "MSG0815.TXT", "MSG0815.TXT"},
        {"UTF-8 umlauts, cut at 12 characters",
            "Gr\xC3\xBC\xC3\x9F"
            "e_aus_K\xC3\xB6ln.txt",
            "Gr\x81\xE1"
            "e_aus_K\x94"},
        {"emoji", "73_\xF0\x9F\x98\x80_QQ1ABC.txt", "73_?_QQ1ABC."},
        {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", "??????.txt"},
        {"en dash",
            "a\xE2\x80\x93"
            "b",
            "a?b"},
        {"code page 437 bytes",
            "\x9A"
            "BER.TXT",
            "\x9A"
            "BER.TXT"},
        {"not UTF-8 as a whole: code page 437 bytes",
            "\xC3\xBC\x81"
            "ber",
            "\xC3\xBC\x81"
            "ber"},
        {"control characters", "a\rb\nc\x1B[1m\x1A.txt", "a?b?c?[1m?.t"},
        {"DEL and a C1 control",
            "a\x7F"
            "b\xC2\x85"
            "c",
            "a?b?c"},
        {"control bytes in a name that is not UTF-8", "\x9A\r\x1A", "\x9A??"},
        {"a surrogate is not UTF-8: code page 437 bytes", "\xC3\xBC\xED\xA0\x80.txt", "\xC3\xBC\xED\xA0\x80.txt"},
        {"the last surrogate too", "\xC3\xBC\xED\xBF\xBF.txt", "\xC3\xBC\xED\xBF\xBF.txt"},
        {"the character below the surrogates is one", "\xC3\xBC\xED\x9F\xBF.txt", "\x81?.txt"},
        // Names of eight bytes and more are looked at a word at a time.
        {"DEL in the first word",
            "ABCD\x7F"
            "FGH.TXT",
            "ABCD?FGH.TXT"},
        {"DEL in the overlapping last word", "ABCDEFGH.TX\x7F", "ABCDEFGH.TX?"},
        {"a tab as the eighth byte", "ABCDEFG\tTXT", "ABCDEFG?TXT"},
        {"printable from a blank to a tilde", " !~}ABCDEFGH.TXT", " !~}ABCDEFGH"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp437NameOf(c.host_name).view(), c.expected) << c.name;
}

// Names of 8 to 16 bytes are looked at as two words that overlap: a byte
// beyond ASCII anywhere in them, at the edges of both words too, ends the run
// where it stands.
TEST(Cp437NameTest, TheAsciiRunOfANameEndsAtItsFirstByteBeyondAscii)
{
    // Lengths 1 to 20 cover names shorter than a word, those read as two overlapping words, and
    // longer ones. With 12 bytes the words are 0 to 7 and 4 to 11, so a byte at place 5 lies in
    // both and must still give 5.
    for (std::size_t length = 1; length <= 20; ++length) {
        const std::string ascii(length, 'A');
        EXPECT_EQ(AsciiPrefixLength(ascii), length);
        for (std::size_t place = 0; place < length; ++place) {
            std::string text = ascii;
            text[place] = '\x9A';
            EXPECT_EQ(AsciiPrefixLength(text), place) << length << " bytes, the umlaut at " << place;
        }
    }
}

// LC_ALL is asked before LC_CTYPE, and LANG comes last. An empty value counts as unset, but a
// plain "C" is a decision and hides a UTF-8 LANG behind it. Spelling varies in case and hyphen,
// and a name without a character set, such as de_DE@euro, gives false.
TEST(LocaleCharsetTest, TheFirstVariableSetAndNotEmptyDecides)
{
    const struct {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"C", nullptr, nullptr, false},
        {"C.UTF-8", nullptr, nullptr, true},
        {"C.utf8", nullptr, nullptr, true},
        {nullptr, nullptr, "de_DE.UTF-8", true},
        {nullptr, nullptr, "de_DE.Utf8", true},
        {nullptr, nullptr, "de_DE@euro", false},
        {"", nullptr, "C.UTF-8", true},
        {"", "", "C.UTF-8", true},
        {"C", nullptr, "C.UTF-8", false},
        {nullptr, "C", "C.UTF-8", false},
        {nullptr, "de_DE.UTF-8", "C", true},
        {"de_DE.ISO-8859-1", "C.UTF-8", "C.UTF-8", false},
    };
    for (const auto& c : cases) {
        // An unset variable is a null pointer, which must not be streamed as text, so the failure
        // message shows "-" for it.
        EXPECT_EQ(LocaleTakesUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
    }
}

} // namespace

} // namespace mirvel
