/*
 * Keeps at most one pending failure, a code with the operation that met it, in two file-wide
 * variables where code 0 means none. SetErrorCode fills them, taking the failure empties them, and
 * CheckIo turns a pending one into a stop through FatalError. That stop settles the files and
 * closes the screen before it writes the message and exits.
 */
#include "io/error_code.h"

#include <unistd.h>

#include "io/console.h"
#include "io/text_file.h"

namespace {

std::uint16_t pending_code = 0;
FailedOperation pending_operation = OperationNone;

// Leading zeros are kept: 0x3D is written as "003D".
void AppendHex4(FatalMessage& message, std::uint16_t value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        message.bytes[message.length++] = Digits[(value >> shift) & 0xF];
}

void AppendText(FatalMessage& message, const char* text)
{
    while (*text != '\0')
        message.bytes[message.length++] = *text++;
}

} // namespace

void SetErrorCode(std::uint16_t code, FailedOperation operation)
{
    if (pending_code != 0 || code == 0)
        return;
    pending_code = code;
    pending_operation = operation;
}

bool ErrorPending() { return pending_code != 0; }

std::uint16_t TakeErrorCode()
{
    std::uint16_t code = pending_code;
    pending_code = 0;
    pending_operation = OperationNone;
    return code;
}

PendingError TakePendingError()
{
    // Copied first, because TakeErrorCode resets the operation along with the code.
    PendingError error {pending_code, pending_operation};
    TakeErrorCode();
    return error;
}

void RestorePendingError(PendingError error)
{
    // Unlike SetErrorCode this overwrites whatever is pending, and a saved code of 0 clears it.
    pending_code = error.code;
    pending_operation = error.operation;
}

void CheckIo(std::uint16_t site)
{
    if (pending_code != 0)
        FatalError(pending_code, pending_operation, site);
}

FatalMessage FormatFatalMessage(std::uint16_t code, std::uint16_t operation, std::uint16_t site)
{
    FatalMessage message {};
    AppendText(message, "Runtime error ");
    // The message has room for three digits: 5 shows as "005".
    int shown = code % 1000;
    message.bytes[message.length++] = static_cast<char>('0' + shown / 100);
    message.bytes[message.length++] = static_cast<char>('0' + shown / 10 % 10);
    message.bytes[message.length++] = static_cast<char>('0' + shown % 10);
    AppendText(message, " at ");
    AppendHex4(message, operation);
    message.bytes[message.length++] = ':';
    AppendHex4(message, site);
    message.bytes[message.length++] = '.';
    return message;
}

void FatalError(std::uint16_t code, std::uint16_t operation, std::uint16_t site)
{
    SettleFilesOnStop();
    CloseScreen();
    FatalMessage message = FormatFatalMessage(code, operation, site);
    // The text is 31 bytes long, so with the line end it takes 33 of the 40.
    message.bytes[message.length++] = '\r';
    message.bytes[message.length++] = '\n';
    // The message goes out whatever happened to the screen; a failure here has
    // nowhere left to be reported.
    ssize_t ignored = write(STDOUT_FILENO, message.bytes, static_cast<std::size_t>(message.length));
    (void)ignored;
    // _exit runs no exit handlers and flushes no stdio buffers.
    _exit(code & 0xFF);
}
