// One run at a time per catalogue.
//
// Several runs can start at once on Linux (two drives, two terminals, a
// script). A run holds an exclusive advisory lock on a regular-file
// catalogue from before it makes the file writable until after it has made
// it read-only again, so a second run waits for the first, and runs on one
// catalogue add exactly their own lines, each run's lines together.
#pragma once

#include "io/text_file.h"
#include "text/path_text.h"

struct RunLock {
    int handle = -1; // holds the lock while open
};

// Takes the lock on the regular file at dos_path, waiting for a run that
// holds it (and saying so on standard error). Nothing is locked when there is
// no regular file there (yet), or when the file system has no locks (said on
// standard error too). A break or stop signal while waiting sets its code.
void LockCatalogue(RunLock& lock, const PathText& dos_path);

// Takes the lock on a catalogue this run has just created and holds open.
void LockCreatedCatalogue(RunLock& lock, const TextFile& catalogue);

void ReleaseLock(RunLock& lock);
