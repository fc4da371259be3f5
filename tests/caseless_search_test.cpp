// The byte search behind every mirvel-find word and subject query.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "find/caseless_search.h"
#include "text/text_helpers.h"

namespace {

std::string Upper(std::string text)
{
    for (char& byte : text)
        byte = static_cast<char>(UpperByte(static_cast<unsigned char>(byte)));
    return text;
}

// The plain definition: the first place where the upper-cased text equals
// the upper-cased literal.
std::size_t FindByDefinition(const std::string& literal, const std::string& text, std::size_t start)
{
    return Upper(text).find(Upper(literal), start);
}

TEST(CaselessSearch, FindsWhatTheDefinitionFinds)
{
    struct Case {
        const char* what;
        std::string literal, text;
        std::size_t start;
    };
    const Case cases[] = {
        {"at the very start", "AO-13", "ao-13 Keplerdaten", 0},
        {"at the very end, past every whole vector", "ende", "0123456789abcdefghijklmnopqrstuvwxyz ENDE", 0},
        {"across a vector's edge", "TRANSPONDER", "AO-13 wieder aktiv, Transponder ab 22 UTC", 0},
        {"umlauts in either case", "F\x9AR", "Bahndaten f\x81r August", 0},
        {"first and last byte right, middle wrong", "ZEPHYRINE", "ZEPHXRINE zephyrine", 0},
        {"not before start", "QQ1ABC", "QQ1ABC QQ1ABC", 1},
        {"a literal of one byte", "\x8E", "Bahnd\x84ten", 0},
        {"a literal longer than the text", "SCHALTPLAN", "Schalt", 0},
        {"nothing", "ZEPHYRINE", std::string(100, 'E'), 0},
        {"an empty literal", "", "text", 2},
        {"a start beyond the text", "a", "abc", 9},
    };
    for (const Case& c : cases) {
        std::size_t expected = c.start > c.text.size() ? std::string::npos
            : c.literal.empty()                        ? c.start
                                                       : FindByDefinition(c.literal, c.text, c.start);
        EXPECT_EQ(FindCaseless(MakeCaselessSearch(c.literal), c.text, c.start), expected) << c.what;
    }
}

TEST(CaselessSearch, AgreesWithTheDefinitionOnRandomText)
{
    // A small alphabet, both cases and the umlauts, so that near misses
    // and overlapping matches are common.
    const std::string alphabet = "aAbB\x84\x8E\x81\x9A \x1A";
    std::mt19937 random(437);
    auto text_of = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string literal = text_of(1 + random() % 5);
        std::string text = text_of(random() % 80);
        std::size_t start = text.empty() ? 0 : random() % text.size();
        ASSERT_EQ(FindCaseless(MakeCaselessSearch(literal), text, start), FindByDefinition(literal, text, start))
            << "literal '" << literal << "' in '" << text << "' from " << start;
    }
}

} // namespace
