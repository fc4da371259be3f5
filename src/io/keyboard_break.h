// The keyboard break (SIGINT: Ctrl-C or Ctrl-Break at a terminal).
//
// The signal handler only records the break. The program serves it at its
// next console read or write, and at once while it waits for the disk number.
#pragma once

// Installs the handler, unless the program was started with SIGINT ignored
// (a background job), and ignores SIGPIPE and SIGXFSZ so that failed writes
// come back as errors.
void InstallSignalHandlers();

// Ends the program with status 255 when a break was recorded: discards typed
// input, shows "^C" and a line end, and settles the open files.
void ServePendingBreak();
