#include "io/console.h"

#include <unistd.h>

#include "io/error_code.h"
#include "io/keyboard_break.h"
#include "io/number_token.h"

namespace {

constexpr std::size_t TokenBytesThatCount = 32;
constexpr unsigned char CtrlZ = 0x1A;
constexpr unsigned char LineFeed = 0x0A;

TextFile keyboard;
TextFile screen;

void OpenConsoleFile(TextFile& file, const char* name, int handle, FileMode mode)
{
    AssignFile(file, name);
    file.handle = handle;
    file.mode = mode;
    file.is_device = true;
    file.is_console = true;
}

// The next byte, taken, or -1 at the end of the input or a failure.
int NextByte(TextFile& input)
{
    int byte = PeekByte(input);
    if (byte >= 0)
        ++input.position;
    return byte;
}

void UnreadByte(TextFile& input) { --input.position; }

} // namespace

void StartConsole()
{
    InstallSignalHandlers();
    OpenConsoleFile(keyboard, "CON", STDIN_FILENO, FileMode::Reading);
    OpenConsoleFile(screen, "CON", STDOUT_FILENO, FileMode::Writing);
}

TextFile& Keyboard() { return keyboard; }
TextFile& Screen() { return screen; }

std::int32_t ReadNumberFrom(TextFile& input)
{
    std::int32_t value = 0;
    if (ErrorPending())
        return value;

    int byte;
    do
        byte = NextByte(input);
    while (byte >= 0 && byte != CtrlZ && byte <= ' ');

    char token[TokenBytesThatCount];
    std::size_t token_length = 0;
    bool token_found = byte > ' ';
    while (byte > ' ') {
        if (token_length < TokenBytesThatCount)
            token[token_length++] = static_cast<char>(byte);
        byte = NextByte(input);
    }

    // The rest of the line is skipped, and never a byte of the next line.
    while (byte >= 0 && byte != LineFeed && byte != CtrlZ)
        byte = NextByte(input);
    if (byte == CtrlZ)
        UnreadByte(input);

    if (token_found && !ParseNumberToken(std::string_view(token, token_length), value)) {
        value = 0;
        SetErrorCode(CodeInvalidNumber, OperationKeyboardInput);
    }

    if (!isatty(input.handle)) {
        // Nothing echoed the typed line, so the screen's next output would
        // run on from the prompt.
        // Its failure counts only when the number left no code of its own.
        PendingError earlier = TakePendingError();
        WriteLine(Screen());
        if (earlier.code != 0)
            RestorePendingError(earlier);
    }
    return value;
}

std::int32_t ReadNumber() { return ReadNumberFrom(keyboard); }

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

void CloseScreen()
{
    if (screen.mode == FileMode::Writing && screen.end > 0) {
        ssize_t ignored = write(screen.handle, screen.buffer, screen.end);
        (void)ignored;
        screen.end = 0;
    }
}
