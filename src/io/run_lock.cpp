#include "io/run_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/diagnostics.h"
#include "io/host_errors.h"
#include "io/host_path.h"
#include "io/pending_error.h"
#include "io/stop_signals.h"

namespace mirvel {

namespace {

// Locks handle, which then stays open as the lock. A file system without
// locks leaves the run without one.
void Lock(RunLock& lock, int handle, const struct stat& status, const char* host_path)
{
    int result = flock(handle, LOCK_EX | LOCK_NB);
    if (result != 0 && errno == EWOULDBLOCK) {
        if (!lock.said_waiting)
            Diagnose("waiting for another run on %s", host_path);
        lock.said_waiting = true;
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
        lock.unavailable = true;
        close(handle);
        return;
    }
    lock.handle = handle;
    lock.device = status.st_dev;
    lock.inode = status.st_ino;
}

} // namespace

void LockCatalogue(RunLock& lock, const PathText& dos_path)
{
    ReleaseLock(lock);
    if (lock.unavailable)
        return;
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
    Lock(lock, handle, status, host_path.bytes);
}

bool LockOpenedCatalogue(RunLock& lock, const TextFile& catalogue)
{
    if (ErrorPending() || catalogue.handle < 0)
        return false;
    if (catalogue.is_device) {
        ReleaseLock(lock);
        return false;
    }
    if (lock.unavailable)
        return false;
    HostPath host_path = TranslateDosPath(catalogue.path);
    struct stat status;
    if (fstat(catalogue.handle, &status) != 0) {
        int error = errno;
        SetErrorCode(CodeForHostError(error, host_path.bytes), OperationDeviceInformation, error, catalogue.role,
            host_path.bytes);
        return false;
    }
    if (lock.handle >= 0 && lock.device == status.st_dev && lock.inode == status.st_ino)
        return false;
    ReleaseLock(lock);
    // A handle of its own, so the lock outlives the catalogue's close until
    // the file is read-only again.
    int handle = fcntl(catalogue.handle, F_DUPFD_CLOEXEC, 0);
    if (handle < 0) {
        int error = errno;
        Diagnose("cannot lock %s: %s; running without a lock", host_path.bytes, std::strerror(error));
        return false;
    }
    Lock(lock, handle, status, host_path.bytes);
    return true;
}

void ReleaseLock(RunLock& lock)
{
    if (lock.handle >= 0)
        close(lock.handle);
    lock.handle = -1;
}

} // namespace mirvel
