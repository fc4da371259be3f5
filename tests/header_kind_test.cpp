/*
 * Checks how a line of text is sorted into a HeaderKind and which strings pass as a callsign
 * shape. Both functions are tested by tables: each row pairs an input with the expected answer,
 * and a loop calls the function and compares. Since many rules depend on exact character
 * positions, two small helpers build lines with a marker at a chosen place, counted from 1 as in
 * the rule comments. The tests share only constant data and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "classify/callsign_shape.h"
#include "classify/header_kind.h"

namespace mirvel {

namespace {

// Puts text at position (counted from 1) of a line of filler blanks.
std::string At(std::string line, int position, const std::string& text)
{
    // Position must be at least 1, because the result is an unsigned index: position 11 becomes
    // index 10.
    std::size_t start = static_cast<std::size_t>(position - 1);
    if (line.size() < start + text.size())
        line.resize(start + text.size(), ' ');
    // Overwrites as many characters as text has and inserts none, so markers placed by an earlier
    // call keep their positions unless the new text covers them.
    line.replace(start, text.size(), text);
    return line;
}

// Builds a line for rule 1. "de:" is written last and takes three places, 18 to 20 when
// de_position is 18, so it would win if the two overlapped.
std::string AtAndDe(int at_position, int de_position)
{
    return At(At("xxxxxxxxxxxxxxxxxxxxxxxxxxxx", at_position, "@"), de_position, "de:");
}

// It is 42 characters long, so the row that keeps only the first 41 loses just the final "T".
const std::string JasHeader = "NO.  DATE   UTC    FROM    TO      SUBJECT";

struct Case {
    const char* name;
    // A std::string rather than a pointer, because many rows build their line with At or by
    // joining pieces.
    std::string line;
    HeaderKind expected;
};

// Where a row satisfies several rules, the higher-numbered one is expected to win. "QQ1AB de
// @xxxxxxxde:" has "@" at 10 and "de:" at 18, which fits rule 1, yet it must come out as a prompt
// by rule 8. Reordering the checks in the classifier can therefore break the overlap rows even
// when each rule still works alone.
TEST(ClassifyHeaderLine, EveryRuleItsNearMissesAndItsOverlaps)
{
    const Case cases[] = {
        {"empty line", "", KindUnknown},
        {"plain text", "Hello from the mailbox", KindUnknown},

        // Rule 1: "@" from 3 to 10, "de:" exactly at 18.
        {"message header", "QQ1ABC @ QQ0XY   de:QQ2CD  01.02.93 1200 ", KindMessageHeader},
        {"@ at 2", AtAndDe(2, 18), KindUnknown},
        {"@ at 3", AtAndDe(3, 18), KindMessageHeader},
        {"@ at 10", AtAndDe(10, 18), KindMessageHeader},
        {"@ at 11", AtAndDe(11, 18), KindUnknown},
        {"de: at 17", AtAndDe(5, 17), KindUnknown},
        {"de: at 19", AtAndDe(5, 19), KindUnknown},
        {"first @ counts", At(AtAndDe(12, 18), 5, "@"), KindMessageHeader},
        {"first de: counts", At(AtAndDe(5, 18), 3, "de:"), KindUnknown},
        {"no @", At("xxxxxxxxxxxxxxxxxxxxxx", 18, "de:"), KindUnknown},
        {"de: at 18 and before", At(AtAndDe(5, 18), 10, "de:"), KindUnknown},

        // Rule 2: the JAS column header at the start.
        {"jas header", JasHeader, KindJasListing},
        {"jas header and more", JasHeader + " anything @ de: 1234.", KindJasListing},
        {"jas header not at start", " " + JasHeader, KindUnknown},
        {"jas header one blank short", "NO. DATE   UTC    FROM    TO      SUBJECT", KindUnknown},
        {"jas header cut", JasHeader.substr(0, 41), KindUnknown},

        // Rule 3: four digits at 2 to 5, "." at 6; character 1 is not looked at.
        {"x1234.", "x1234.", KindNumberedLine},
        {" 1234.", " 1234. more", KindNumberedLine},
        {"digit first", "91234.", KindNumberedLine},
        {"too short", " 1234", KindUnknown},
        {"no dot", " 12345", KindUnknown},
        {"letter among digits", " 12a4.", KindUnknown},

        // Rule 4: "Msg #" anywhere.
        {"cluster message", "QQ1AB  Msg #1234 for ALL", KindClusterMessage},
        {"msg # case matters", "msg #12", KindUnknown},
        {"message header with Msg #", AtAndDe(5, 18) + " Msg #12", KindClusterMessage},
        {"jas header with Msg #", JasHeader + " Msg #1", KindClusterMessage},

        // Rule 5: "DX de " at the start, tested after rule 4.
        {"dx spot", "DX de QQ1AB:     14025.0  QQ9ZZ", KindDxSpot},
        {"dx spot with Msg #", "DX de QQ1AB: Msg #3", KindDxSpot},
        {"dx without blank", "DX deQQ1AB", KindUnknown},

        // Rule 6: "To LOCAL" at the start.
        {"to local", "To LOCAL de QQ1AB <1200Z> : hello", KindToLocal},
        {"to local case", "TO LOCAL", KindUnknown},

        // Rule 7: "Transfer: " exactly at 11.
        {"transfer at 11", At("xxxxxxxxxx", 11, "Transfer: ") + "file", KindTransfer},
        {"transfer at 10", At("xxxxxxxxx", 10, "Transfer: ") + "file", KindUnknown},
        {"transfer at 12", At("xxxxxxxxxxx", 12, "Transfer: ") + "file", KindUnknown},
        {"transfer without blank", At("xxxxxxxxxx", 11, "Transfer:"), KindUnknown},
        {"transfer at 11 and before", "Transfer: Transfer: file", KindUnknown},

        // Rule 8: prompts.
        {"disconnected", "*** DISCONNECTED", KindUnknown},
        {"DISCONNECTED", "DISCONNECTED fm QQ1AB", KindPrompt},
        {"disconnected lower case", "disconnected", KindPrompt},
        {"six-character call", "QQ1ABC de QQ0XY>", KindPrompt},
        {"five-character call", "QQ1AB de QQ0XY>", KindPrompt},
        {"lower-case suffix", "QQ1ab de x", KindUnknown},
        {"six-character call, de at 8", "QQ1ABC  de QQ0XY>", KindUnknown},
        {"five-character call, de at 7", "QQ1AB  de QQ0XY>", KindPrompt},
        {"five-character call, de at 5", "QQ1A de QQ0XY>", KindUnknown},
        {"digit first", "1QQ2X de QQ0XY>", KindUnknown},
        {"jas prompt", "JAS> ", KindPrompt},
        {"jas prompt not at start", " JAS>", KindUnknown},
        {"prompt beats transfer", "QQ1AB de xTransfer: x", KindPrompt},
        {"prompt beats message header", "QQ1AB de @xxxxxxxde:", KindPrompt},
        {"prompt beats msg #", "QQ1ABC de Msg #1", KindPrompt},

        // Rule 9: "de RUDAK>" anywhere wins over everything.
        {"rudak", "QQ1AB de RUDAK>", KindRudakPrompt},
        {"rudak in jas header", JasHeader + " de RUDAK>", KindRudakPrompt},
        {"rudak in message header", AtAndDe(5, 18) + "de RUDAK>", KindRudakPrompt},
        {"rudak in dx spot", "DX de RUDAK>", KindRudakPrompt},
        {"rudak case", "de rudak>", KindUnknown},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row. The
    // quotes make leading and trailing blanks visible.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyHeaderLine(c.line), c.expected) << c.name << ": '" << c.line << "'";
}

TEST(ClassifyHeaderLine, ReadsUpToTheFullLine)
{
    std::string line(250, 'x');
    // The marker fills characters 251 to 255, so a search that stopped one character sooner would
    // miss it.
    line += "Msg #";
    EXPECT_EQ(ClassifyHeaderLine(line), KindClusterMessage);
}

// The rows expect letters of either case at 1 and 2, a digit at 3 and capitals at 4 and 5. A sixth
// character may be a capital, a blank or "?", while lengths 4 and 7 fail. "@" and "[" are the
// ASCII neighbours of "A" and "Z", so they catch a range check that is off by one.
TEST(IsCallsignShape, FiveOrSixCharactersOfTheRightClasses)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"QQ1ABC", true},
        {"qq5AB", true},
        {"QQ1AB ", true},
        {"Qq9ZZ?", true},
        {"QQ1abc", false},
        {"1QQ2X", false},
        {"QQ1A", false},
        {"QQ1ABCD", false},
        {"QQAAB", false},
        {"Q11AB", false},
        {"QQ1A1", false},
        {"", false},
        {"QQ1AB", true},
        {"@Q1AB", false},
        {"QQ1[B", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCallsignShape(c.text), c.expected) << c.text;
}

} // namespace

} // namespace mirvel
