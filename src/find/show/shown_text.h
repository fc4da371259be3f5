// A text from a disk as it is shown: up to its DOS end (the first
// Ctrl-Z), a line at each CR LF, lone CR or LF, in the terminal's
// character set, and never a control character as itself, so that an
// escape sequence in a saved text cannot drive the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirvel {

// The bytes of a text up to its DOS end.
std::string_view DosTextOf(std::string_view bytes);

// One line (no line end in it) as shown, appended to out. A line whose
// bytes are UTF-8 beyond ASCII without a C1 control is read as UTF-8, as
// mirvel reads a Linux text; any other as code page 437. It is written in
// UTF-8 where utf8 is set, else in code page 437 ("?" for a character the
// code page lacks), as mirvel's echo writes names. A control character
// becomes "?", as it does in a catalogued name.
void AppendShownLine(std::string& out, std::string_view line, bool utf8);

// The text's lines, each ended by "\n", the first line_limit of them (0:
// all); how many lines the text has.
std::size_t AppendShownLines(std::string& out, std::string_view text, bool utf8, std::size_t line_limit);

} // namespace mirvel
