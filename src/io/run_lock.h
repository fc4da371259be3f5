// One run at a time per catalogue.
//
// Several runs can start at once on Linux (two drives, two terminals, a
// script). A run holds an exclusive advisory lock on a regular-file
// catalogue from before it makes the file writable until after it has made
// it read-only again, so a second run waits for the first, and runs on one
// catalogue add exactly their own lines, each run's lines together.
#pragma once

#include <cstdint>

#include "io/text_file.h"
#include "text/path_text.h"

namespace mirvel {

struct RunLock {
    int handle = -1;          // holds the lock while open
    std::uint64_t device = 0; // the locked file, while handle is open
    std::uint64_t inode = 0;
    bool said_waiting = false; // a run says once that it waits
    bool unavailable = false;  // the file system has no locks (said once)
};

// Takes the lock on the regular file at dos_path, waiting for a run that
// holds it (and saying so on standard error), before the file is made
// writable. Nothing is locked when there is no regular file there (yet), or
// when the file system has no locks (said on standard error too). A break or
// stop signal while waiting sets its code.
void LockCatalogue(RunLock& lock, const PathText& dos_path);

// Makes sure the lock is held on the very file the catalogue has open,
// before its tail is read or a byte written: when no file could be locked by
// its path (another run has made it since) or the path now names another
// file, the open file is locked, and the run waits there for the run that
// holds it. Devices and FIFOs are not locked. True when the lock was taken
// here, on the open file, rather than already held by its path. When the
// open file's identity cannot be learnt, that is the run's failure: the
// lock is never assumed.
bool LockOpenedCatalogue(RunLock& lock, const TextFile& catalogue);

void ReleaseLock(RunLock& lock);

} // namespace mirvel
