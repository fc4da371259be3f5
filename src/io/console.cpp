#include "io/console.h"

#include <cerrno>
#include <unistd.h>

#include "io/error_code.h"
#include "io/host_errors.h"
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
    if (input.position == input.end) {
        if (input.at_end || ErrorPending())
            return -1;
        for (;;) {
            ServePendingBreak();
            ssize_t count = read(input.handle, input.buffer, TextFileBufferSize);
            if (count < 0 && errno == EINTR)
                continue;
            input.position = 0;
            input.end = count > 0 ? static_cast<std::size_t>(count) : 0;
            if (count <= 0) {
                input.at_end = true;
                // A closed standard input is no input at all, like an empty pipe.
                if (count < 0 && errno != EBADF)
                    SetErrorCode(CodeForHostError(errno, nullptr), OperationRead);
                return -1;
            }
            break;
        }
    }
    return input.buffer[input.position++];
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
