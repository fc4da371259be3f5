// The signals that stop a run: the keyboard break (SIGINT: Ctrl-C or
// Ctrl-Break at a terminal) and SIGHUP, SIGTERM and SIGQUIT (a closed
// terminal or SSH session, a kill, a shutdown).
//
// The handlers only record the signal. Every host call of the file layer
// asks first, and an interrupted call is not retried while one is recorded,
// so the stop is served at once, through the one stop of fatal_stop.h.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "io/pending_error.h"

namespace mirvel {

// Installs the handlers, leaving alone every signal that was ignored at
// start (a background job ignores SIGINT), and ignores SIGPIPE and SIGXFSZ
// so that failed writes come back as errors.
void InstallSignalHandlers();

namespace stop_signal_state {
// Set by the handlers alone. Asked before every host call, so the question
// is answered where it is asked.
inline volatile std::sig_atomic_t break_requested = 0;
inline volatile std::sig_atomic_t stop_signal = 0;
} // namespace stop_signal_state

// Waits until handle has something to read (or has ended, or failed), or
// until a stop signal is recorded. The stop signals stay blocked from the
// look at what was recorded until the wait begins, so one that comes just
// before the wait ends it at once: a Ctrl-C typed as the prompt is shown is
// never left waiting for the next key.
void WaitForInputOrStop(int handle);

// The pending code a recorded signal stands for (CodeBreak, or
// CodeStopSignal plus the signal's number), or 0 when none was recorded.
inline std::uint16_t InterruptionCode()
{
    // A stop signal outranks a break: whoever sent it must see it.
    int stop_signal = stop_signal_state::stop_signal;
    if (stop_signal != 0)
        return static_cast<std::uint16_t>(CodeStopSignal + stop_signal);
    return stop_signal_state::break_requested != 0 ? CodeBreak : 0;
}

// Runs call, a host call that returns a negative value on failure, again
// as long as it fails with EINTR and no signal is recorded. An interruption
// that brings a stop is left as the call's result (errno stays EINTR).
template <typename Call>
auto RetryInterrupted(Call call)
{
    for (;;) {
        auto result = call();
        if (!(result < 0 && errno == EINTR) || InterruptionCode() != 0)
            return result;
    }
}

// The same, for the calls of a stop itself, which must finish whatever is
// recorded.
template <typename Call>
auto RetryAlways(Call call)
{
    for (;;) {
        auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

} // namespace mirvel
