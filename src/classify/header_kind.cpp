#include "classify/header_kind.h"

#include "classify/callsign_shape.h"
#include "text/bounded_text.h"
#include "text/text_helpers.h"

namespace {

bool BeginsWith(std::string_view line, std::string_view start)
{
    return FindText(start, line) == 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNumberedLine(std::string_view line)
{
    // Character 1 is not looked at: the number may follow any first byte.
    return line.size() >= 6 && IsDigit(line[1]) && IsDigit(line[2]) && IsDigit(line[3]) &&
           IsDigit(line[4]) && line[5] == '.';
}

bool IsPromptLine(std::string_view line)
{
    if (BeginsWith(UpperText(line), "DISCONNECTED"))
        return true;
    if (IsCallsignShape(SubText(line, 1, 6)) && FindText(" de ", line) == 7)
        return true;
    if (IsCallsignShape(SubText(line, 1, 5)) && FindText(" de ", line) == 6)
        return true;
    return BeginsWith(line, "JAS>");
}

} // namespace

HeaderKind ClassifyHeaderLine(std::string_view line)
{
    // Later rules override earlier ones, so their order is part of the format.
    HeaderKind kind = KindUnknown;
    int at_position = FindText("@", line);
    if (at_position > 2 && at_position <= 10 && FindText("de:", line) == 18)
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
    if (FindText("Transfer: ", line) == 11)
        kind = KindTransfer;
    if (IsPromptLine(line))
        kind = KindPrompt;
    if (FindText("de RUDAK>", line) != 0)
        kind = KindRudakPrompt;
    return kind;
}
