// Preloaded into mirvel by the test of a break that comes at the worst
// moment: just as the keyboard is read, after the program last looked for
// a recorded break. The first call that would wait on standard input
// (read, poll or ppoll of handle 0) raises SIGINT just before it begins.
#include <csignal>
#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool raised = false;

void BreakOnce()
{
    if (!raised) {
        raised = true;
        raise(SIGINT);
    }
}

} // namespace

extern "C" ssize_t read(int fd, void* into, size_t size)
{
    if (fd == 0)
        BreakOnce();
    return static_cast<ssize_t>(syscall(SYS_read, fd, into, size));
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeout)
{
    using Call = int (*)(pollfd*, nfds_t, int);
    static const auto real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "poll"));
    if (count > 0 && fds[0].fd == 0)
        BreakOnce();
    return real(fds, count, timeout);
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask)
{
    using Call = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);
    static const auto real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "ppoll"));
    if (count > 0 && fds[0].fd == 0)
        BreakOnce();
    return real(fds, count, timeout, mask);
}
