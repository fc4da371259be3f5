#include "io/keyboard_break.h"

#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "io/text_file.h"

namespace {

volatile std::sig_atomic_t break_requested = 0;

extern "C" void RecordBreak(int) { break_requested = 1; }

// A terminal that echoes control keys has shown the "^C" already.
bool TerminalEchoedBreak()
{
    struct termios settings;
    return isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings) == 0 && (settings.c_lflag & ECHOCTL) != 0;
}

} // namespace

void InstallSignalHandlers()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction current = {};
    sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler == SIG_IGN)
        return;
    struct sigaction record = {};
    record.sa_handler = RecordBreak;
    sigemptyset(&record.sa_mask);
    // No SA_RESTART: a read of the keyboard must come back to serve the break.
    record.sa_flags = 0;
    sigaction(SIGINT, &record, nullptr);
}

void ServePendingBreak()
{
    if (!break_requested)
        return;
    if (isatty(STDIN_FILENO))
        tcflush(STDIN_FILENO, TCIFLUSH);
    const char* shown = TerminalEchoedBreak() ? "\n" : "^C\n";
    std::size_t length = shown[0] == '^' ? 3 : 1;
    ssize_t ignored = write(STDOUT_FILENO, shown, length);
    (void)ignored;
    SettleFilesOnStop();
    _exit(255);
}
