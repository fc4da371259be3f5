// Recognises from a source file's first line what kind of text it holds.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirvel {

enum HeaderKind : std::uint8_t {
    KindMessageHeader = 0,  // a mailbox message header: "@" at 3 to 10, "de:" at 18
    KindJasListing = 1,     // the column header of a JAS satellite mailbox listing
    KindNumberedLine = 2,   // four digits at 2 to 5 and "." at 6
    KindClusterMessage = 3, // "Msg #" anywhere
    KindDxSpot = 4,         // "DX de " at the start
    KindToLocal = 5,        // "To LOCAL" at the start
    KindPrompt = 6,         // a disconnect line, a "CALL de " prompt, or "JAS>"
    KindTransfer = 7,       // "Transfer: " at 11
    KindRudakPrompt = 8,    // "de RUDAK>" anywhere
    KindUnknown = 9,
};

// The kind of line. The rules are fixed texts at fixed positions; they are
// tried in a fixed order and the last one that matches decides.
HeaderKind ClassifyHeaderLine(std::string_view line);

} // namespace mirvel
