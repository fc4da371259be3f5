// Plain lines on standard error for a person watching the run.
//
// The DOS program's only report is the fatal line on standard output, and
// it stays exactly as it was. When standard error is a terminal, a line
// there also says what failed and why. When it is not (a script, a log, a
// test that merges the two streams) nothing at all goes there, so the
// program's output stays exactly the DOS program's.
#pragma once

namespace mirvel {

// Writes "mirvel: " and the formatted text as one line, when standard error
// is a terminal. A failure to write it is ignored.
void Diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when a line written by Diagnose would be seen, so that what it takes
// to say more is only done for a person watching.
bool DiagnosticsWatched();

} // namespace mirvel
