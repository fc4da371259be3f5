// The console: the keyboard on standard input, the screen on standard output.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/text_file.h"

namespace mirvel {

// Opens the two console streams and installs the signal handlers.
void StartConsole();

// Reads a whole number typed at the keyboard and skips the rest of its line.
// Blank and empty lines are passed over; the end of the input before any
// number gives 0 without an error; anything else that is not a number sets
// code 106 and gives 0. Without a terminal, nothing echoed the line, so the
// screen then gets the line end that Enter would have shown.
std::int32_t ReadNumber();

// The same from any file open for reading, without the screen's line end.
std::int32_t ReadNumberFrom(TextFile& input);

// One write statement to the screen, passed on at once so that it shows
// before the program waits: text alone, or text and a line end.
void ShowText(std::string_view text);
void ShowLine(std::string_view text);

// The same for a line of code page 437 text, such as a file's Name: in
// UTF-8 when the locale's variables name it (LC_ALL, LC_CTYPE, LANG, the
// first that is set and not empty), otherwise as the bytes themselves.
void ShowCp437Line(std::string_view cp437);

// At a keyboard break: typed input not yet read is discarded, and true when
// the terminal has shown the "^C" itself.
void DiscardTypedInput();
bool TerminalEchoedBreak();

} // namespace mirvel
