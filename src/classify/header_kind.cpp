#include "classify/header_kind.h"

#include "classify/callsign_shape.h"
#include "text/ascii.h"
#include "text/bounded_text.h"
#include "text/text_helpers.h"

namespace mirvel {

namespace {

// The same as FindText(start, line) == 1, without searching the whole line.
bool BeginsWith(std::string_view line, std::string_view start) { return Slice(line, 0, start.size()) == start; }

// The same as FindText(sub, line) == position: sub stands there and nowhere
// before it. Only the part of the line up to there is searched.
bool FirstFoundAt(std::string_view sub, std::string_view line, int position)
{
    auto start = static_cast<std::size_t>(position - 1);
    if (line.size() < start + sub.size() || Slice(line, start, sub.size()) != sub)
        return false;
    return FindText(sub, Slice(line, 0, start + sub.size() - 1)) == 0;
}

bool IsNumberedLine(std::string_view line)
{
    // Character 1 is not looked at: the number may follow any first byte.
    return line.size() >= 6 && IsAsciiDigit(line[1]) && IsAsciiDigit(line[2]) && IsAsciiDigit(line[3]) &&
        IsAsciiDigit(line[4]) && line[5] == '.';
}

bool IsPromptLine(std::string_view line)
{
    constexpr std::string_view Disconnected = "DISCONNECTED";
    // Only the first characters decide whether the upper-cased line begins so.
    if (BeginsWith(UpperText(Slice(line, 0, Disconnected.size())), Disconnected))
        return true;
    if (IsCallsignShape(SubText(line, 1, 6)) && FirstFoundAt(" de ", line, 7))
        return true;
    if (IsCallsignShape(SubText(line, 1, 5)) && FirstFoundAt(" de ", line, 6))
        return true;
    return BeginsWith(line, "JAS>");
}

} // namespace

HeaderKind ClassifyHeaderLine(std::string_view line)
{
    // Later rules override earlier ones, so their order is part of the format.
    HeaderKind kind = KindUnknown;
    int at_position = FindText("@", Slice(line, 0, 10));
    if (at_position > 2 && FirstFoundAt("de:", line, 18))
        kind = KindMessageHeader;
    if (BeginsWith(line, "NO.  DATE   UTC    FROM    TO      SUBJECT"))
        kind = KindJasListing;
    if (IsNumberedLine(line))
        kind = KindNumberedLine;
    if (FindText("Msg #", line) != 0)
        kind = KindClusterMessage;
    if (BeginsWith(line, "DX de "))
        kind = KindDxSpot;
    if (BeginsWith(line, "To LOCAL"))
        kind = KindToLocal;
    if (FirstFoundAt("Transfer: ", line, 11))
        kind = KindTransfer;
    if (IsPromptLine(line))
        kind = KindPrompt;
    if (FindText("de RUDAK>", line) != 0)
        kind = KindRudakPrompt;
    return kind;
}

} // namespace mirvel
