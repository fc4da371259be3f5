#include "io/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#include "io/stop_signals.h"
#include "text/ascii.h"

namespace mirvel {

bool DiagnosticsWatched() { return isatty(STDERR_FILENO) == 1; }

void Diagnose(const char* format, ...)
{
    if (!DiagnosticsWatched())
        return;
    char line[1024] = "mirvel: ";
    constexpr int Prefix = 8;
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line + Prefix, sizeof line - Prefix - 1, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    std::size_t total = Prefix + static_cast<std::size_t>(length);
    if (total > sizeof line - 2)
        total = sizeof line - 2;
    // Paths may hold a file name from a directory listing; no control byte
    // of it may drive the terminal.
    ReplaceControlBytes(line + Prefix, total - Prefix);
    // A path joined from a directory ending in "/" and a name shows one
    // slash between them: "nod//afu" names nod/afu.
    std::size_t kept = Prefix;
    for (std::size_t at = Prefix; at < total; ++at) {
        if (line[at] != '/' || line[kept - 1] != '/')
            line[kept++] = line[at];
    }
    total = kept;
    line[total++] = '\n';
    RetryAlways([&] { return write(STDERR_FILENO, line, total); });
}

} // namespace mirvel
