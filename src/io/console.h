// The console: the keyboard on standard input, the screen on standard output.
#pragma once

#include <cstdint>

#include "io/text_file.h"

// Opens the two console files and installs the signal handlers.
void StartConsole();

TextFile& Keyboard();
TextFile& Screen();

// Reads a whole number typed at the keyboard and skips the rest of its line.
// Blank and empty lines are passed over; the end of the input before any
// number gives 0 without an error; anything else that is not a number sets
// code 106 and gives 0.
std::int32_t ReadNumber();

// The same, from any file open for reading; without a terminal the screen
// gets the line end that Enter would have echoed.
std::int32_t ReadNumberFrom(TextFile& input);

// One write statement to the screen, passed on at once so that it shows
// before the program waits: text alone, or text and a line end.
void ShowText(std::string_view text);
void ShowLine(std::string_view text);

// Passes the screen's buffer on before the fatal message.
void CloseScreen();
