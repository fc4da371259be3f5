// The one way the program stops before its run is complete: after a failed
// check, a keyboard break, or SIGHUP, SIGTERM or SIGQUIT.
#pragma once

#include <cstdint>

#include "io/pending_error.h"
#include "io/stop_signals.h"

namespace mirvel {

// Stops the program through FatalError when a code is pending, or when a
// break or stop signal was recorded since the last host call. site names the
// call site in the fatal message, so a maintainer can tell where it stopped.
// It follows every operation, so the usual case, nothing to serve, is
// answered inline.
void ServeFailure(std::uint16_t site);
inline void CheckIo(std::uint16_t site)
{
    if (ErrorPending() || InterruptionCode() != 0)
        ServeFailure(site);
}

// Settles the open files (whole lines kept, a torn line dropped, the screen
// passed on), then:
// - for a keyboard break, shows "^C" and a line end and exits with 255;
// - for a stop signal, ends the program by that signal;
// - for any other code, writes "Runtime error NNN at OOOO:SSSS." to standard
//   output, says on standard error what failed (when a person is watching),
//   and exits with the code as the status.
[[noreturn]] void FatalError(std::uint16_t code, std::uint16_t operation, std::uint16_t site);

// The exact bytes of the fatal message, without the line end.
struct FatalMessage {
    char bytes[40];
    int length;
};
FatalMessage FormatFatalMessage(std::uint16_t code, std::uint16_t operation, std::uint16_t site);

} // namespace mirvel
