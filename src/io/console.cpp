#include "io/console.h"

#include <cstdlib>
#include <termios.h>
#include <unistd.h>

#include "io/number_token.h"
#include "io/pending_error.h"
#include "io/stop_signals.h"
#include "text/ascii.h"
#include "text/cp437.h"
#include "text/line_bytes.h"
#include "text/locale_charset.h"

namespace mirvel {

namespace {

constexpr std::size_t TokenBytesThatCount = 32;

TextFile keyboard;
TextFile screen;
// Learnt once, from the variables alone: a locale named there need not be
// installed for the terminal to take UTF-8.
bool screen_takes_utf8 = false;

} // namespace

void StartConsole()
{
    InstallSignalHandlers();
    AttachConsoleStream(keyboard, STDIN_FILENO, FileMode::Reading, "standard input");
    AttachConsoleStream(screen, STDOUT_FILENO, FileMode::Writing, "standard output");
    screen_takes_utf8 = LocaleTakesUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

std::int32_t ReadNumberFrom(TextFile& input)
{
    std::int32_t value = 0;
    if (ErrorPending())
        return value;

    int byte;
    do
        byte = TakeByte(input);
    while (byte >= 0 && byte != CtrlZ && byte <= ' ');

    char token[TokenBytesThatCount];
    std::size_t token_length = 0;
    bool token_found = byte > ' ';
    while (byte > ' ') {
        if (token_length < TokenBytesThatCount)
            token[token_length++] = static_cast<char>(byte);
        byte = TakeByte(input);
    }

    // The rest of the line is skipped, and never a byte of the next line.
    while (byte >= 0 && byte != LineFeed && byte != CtrlZ)
        byte = TakeByte(input);
    if (byte == CtrlZ)
        UnreadByte(input);

    if (token_found && !ParseNumberToken(std::string_view(token, token_length), value)) {
        value = 0;
        SetErrorCode(CodeInvalidNumber, OperationKeyboardInput);
    }
    return value;
}

std::int32_t ReadNumber()
{
    std::int32_t value = ReadNumberFrom(keyboard);
    if (!isatty(keyboard.handle)) {
        // Nothing echoed the typed line, so the screen's next output would
        // run on from the prompt. Its failure counts only when the number
        // left no code of its own.
        PendingError earlier = TakePendingError();
        WriteLine(screen);
        if (earlier.code != 0)
            RestorePendingError(earlier);
    }
    return value;
}

void ShowText(std::string_view text)
{
    WriteText(screen, text);
    PassOnBuffer(screen);
}

void ShowLine(std::string_view text)
{
    WriteText(screen, text);
    WriteLine(screen);
}

void ShowCp437Line(std::string_view cp437)
{
    if (!screen_takes_utf8 || AsciiPrefixLength(cp437) == cp437.size()) {
        ShowLine(cp437);
        return;
    }
    // ASCII is the same in both, and goes on in runs.
    std::size_t at = 0;
    while (at < cp437.size()) {
        std::size_t run = at;
        while (run < cp437.size() && static_cast<unsigned char>(cp437[run]) < 0x80)
            ++run;
        WriteText(screen, Slice(cp437, at, run - at));
        if (run < cp437.size())
            WriteText(screen, Cp437ByteAsUtf8(static_cast<unsigned char>(cp437[run++])));
        at = run;
    }
    WriteLine(screen);
}

void DiscardTypedInput()
{
    if (isatty(STDIN_FILENO))
        tcflush(STDIN_FILENO, TCIFLUSH);
}

bool TerminalEchoedBreak()
{
    struct termios settings;
    return isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings) == 0 && (settings.c_lflag & ECHOCTL) != 0;
}

} // namespace mirvel
