#include "io/run_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/diagnostics.h"
#include "io/host_path.h"
#include "io/pending_error.h"
#include "io/stop_signals.h"

namespace {

// Locks handle, which then stays open as the lock. A file system without
// locks leaves the run without one.
void Lock(RunLock& lock, int handle, const char* host_path)
{
    int result = flock(handle, LOCK_EX | LOCK_NB);
    if (result != 0 && errno == EWOULDBLOCK) {
        Diagnose("waiting for another run on %s", host_path);
        result = RetryInterrupted([&] { return flock(handle, LOCK_EX); });
        if (result != 0 && errno == EINTR) {
            close(handle);
            SetErrorCode(InterruptionCode(), OperationOpen);
            return;
        }
    }
    if (result != 0) {
        int error = errno;
        Diagnose("cannot lock %s: %s; running without a lock", host_path, std::strerror(error));
        close(handle);
        return;
    }
    lock.handle = handle;
}

} // namespace

void LockCatalogue(RunLock& lock, const PathText& dos_path)
{
    ReleaseLock(lock);
    HostPath host_path = TranslateDosPath(dos_path);
    struct stat status;
    // Devices and FIFOs are never locked; opening one could block or act.
    if (!host_path.valid() || stat(host_path.bytes, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    // Reading is enough for the lock, and works on a read-only catalogue.
    int handle = RetryInterrupted([&] { return open(host_path.bytes, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (handle < 0)
        return; // the open that follows meets the same failure and reports it
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(handle);
        return;
    }
    Lock(lock, handle, host_path.bytes);
}

void LockCreatedCatalogue(RunLock& lock, const TextFile& catalogue)
{
    ReleaseLock(lock);
    if (catalogue.is_device)
        return;
    // A handle of its own, so the lock outlives the catalogue's close until
    // the file is read-only again.
    int handle = fcntl(catalogue.handle, F_DUPFD_CLOEXEC, 0);
    if (handle < 0)
        return;
    Lock(lock, handle, TranslateDosPath(catalogue.path).bytes);
}

void ReleaseLock(RunLock& lock)
{
    if (lock.handle >= 0)
        close(lock.handle);
    lock.handle = -1;
}
