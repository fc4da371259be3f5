/*
 * Escapes a field in place, for CSV or JSON: a first pass counts the bytes to add, which fixes the
 * new end, and a second fills the field back from there.
 */
#include "find/print/field_escapes.h"

#include <algorithm>

namespace mirvel {

// Both grow the field from its end backwards: every byte moves right or
// stays, so none is overwritten before it has moved.

char* QuoteCsvSlowly(char* start, char* end)
{
    const auto quotes = static_cast<std::size_t>(std::count(start, end, '"'));
    // The one quote in a"b adds 1 + 2 bytes, so 3 become 6.
    char* new_end = end + quotes + CsvEscapes::Quotes;
    char* to = new_end;
    *--to = '"';
    for (const char* from = end; from != start;) {
        char c = *--from;
        *--to = c;
        if (c == '"')
            *--to = '"';
    }
    *--to = '"';
    return new_end;
}

char* EscapeJsonSlowly(char* start, char* end)
{
    std::size_t growth = 0;
    for (const char* at = start; at != end; ++at) {
        // Unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char and pass for
        // control bytes.
        auto byte = static_cast<unsigned char>(*at);
        growth += byte == '"' || byte == '\\' ? 1 : byte < 0x20 ? JsonEscapes::Growth - 1 : 0;
    }
    constexpr char Hex[] = "0123456789abcdef";
    char* new_end = end + growth;
    char* to = new_end;
    for (const char* from = end; from != start;) {
        auto byte = static_cast<unsigned char>(*--from);
        if (byte == '"' || byte == '\\') {
            *--to = static_cast<char>(byte);
            *--to = '\\';
        } else if (byte < 0x20) {
            // At the field's first escape this lands on the control byte itself, whose value byte
            // still holds.
            to -= JsonEscapes::Growth;
            std::memcpy(to, "\\u00", 4);
            to[4] = Hex[byte >> 4];
            to[5] = Hex[byte & 0xF];
        } else {
            *--to = static_cast<char>(byte);
        }
    }
    return new_end;
}

} // namespace mirvel
