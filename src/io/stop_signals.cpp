#include "io/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>

#include "io/pending_error.h"

namespace mirvel {

namespace {

using stop_signal_state::break_requested;
using stop_signal_state::stop_signal;

extern "C" void RecordBreak(int) { break_requested = 1; }
extern "C" void RecordStopSignal(int signal_number) { stop_signal = signal_number; }

// Installs handler for signal_number unless it was ignored at start.
void Record(int signal_number, void (*handler)(int))
{
    struct sigaction current = {};
    sigaction(signal_number, nullptr, &current);
    if (current.sa_handler == SIG_IGN)
        return;
    struct sigaction record = {};
    record.sa_handler = handler;
    sigemptyset(&record.sa_mask);
    // No SA_RESTART: a blocked call must come back to serve the stop.
    record.sa_flags = 0;
    sigaction(signal_number, &record, nullptr);
}

// The signals that stop a run, as a set.
sigset_t StopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT})
        sigaddset(&stops, signal_number);
    return stops;
}

} // namespace

void WaitForInputOrStop(int handle)
{
    const sigset_t stops = StopSignals();
    for (;;) {
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &stops, &before);
        int ready = 0;
        if (InterruptionCode() == 0) {
            // The mask of before stands for the wait alone, atomically.
            pollfd readable = {handle, POLLIN, 0};
            ready = ppoll(&readable, 1, nullptr, &before);
        }
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        // Another signal that ended the wait is waited past.
        if (ready > 0 || InterruptionCode() != 0 || (ready < 0 && error != EINTR))
            return;
    }
}

void InstallSignalHandlers()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
    Record(SIGINT, RecordBreak);
    for (int signal_number : {SIGHUP, SIGTERM, SIGQUIT})
        Record(signal_number, RecordStopSignal);
}

} // namespace mirvel
