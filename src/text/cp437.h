// Code page 437, the DOS character set of the catalogue, and UTF-8, the
// character set of Linux texts, names and terminals. The one table both
// programs use, in both directions; nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/bounded_text.h"

namespace mirvel {

// The UTF-8 text each of the 256 bytes shows as on a DOS screen. No byte
// becomes a control character: 0x01-0x1F and 0x7F are the screen's glyphs
// (☺ ☻ ♥ ... ⌂), and 0x00, which the screen showed as nothing, is a blank.
std::string_view Cp437ByteAsUtf8(unsigned char byte);

// The code page 437 byte of a character: ASCII is itself, and 0x80 to 0xFF
// come from the code page's standard table. -1 where it has none.
int Cp437ByteOf(char32_t code_point);

enum class Utf8Status : std::uint8_t {
    Valid,
    Invalid,    // not UTF-8: a stray byte, an overlong form, a surrogate, beyond U+10FFFF
    Incomplete, // the text ends inside a sequence that is right so far
};

struct Utf8Character {
    Utf8Status status = Utf8Status::Invalid;
    char32_t code_point = 0;
    std::size_t length = 1; // the bytes it takes (1 for a byte that is not UTF-8)
};

// The character at the start of text, which must not be empty.
Utf8Character DecodeUtf8(std::string_view text);

// True when all of text is UTF-8.
bool IsUtf8(std::string_view text);

// The length of the ASCII run that starts text.
std::size_t AsciiPrefixLength(std::string_view text);

// The most bytes of a source line whose character set is judged: 255
// characters of at most four bytes each.
inline constexpr std::size_t Utf8LineWindow = 1020;

// A source line as code page 437. window is the whole line or, when cut is
// set, its first Utf8LineWindow bytes of a line that goes on. When window is
// UTF-8 with a character beyond ASCII and no C1 control (U+0080 to U+009F),
// each character becomes its code page 437 byte, or "?" where the code page
// lacks it; a character the cut leaves incomplete is dropped, while a line
// that ends inside one is not UTF-8. Any other window stays as its bytes,
// as in a DOS text, whose umlauts are not UTF-8. The first 255 are kept.
Text Cp437LineOf(std::string_view window, bool cut);

// The first 12 characters of a host file name as code page 437 bytes, read
// as UTF-8 when the whole name is UTF-8 and as code page 437 bytes when it
// is not, so a name is never cut inside a character. Characters the code
// page lacks become "?", and so do control characters, which a DOS name
// never holds: a CR or LF would split a catalogue line, a Ctrl-Z would make
// the next run's Ctrl-Z rule cut away the entries before it, and an escape
// would drive the terminal.
BoundedText<12> Cp437NameOf(std::string_view host_name);

} // namespace mirvel
