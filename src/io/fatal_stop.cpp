/*
 * Ends the program early and reports why. ServeFailure turns a recorded interruption into the
 * pending code when no error is pending yet, takes that error and hands it to FatalError.
 * FatalError settles the open files, then picks one of three endings from the code: a stop signal,
 * a keyboard break, or the fatal message with an exit status. The endings leave by a raised signal
 * or _exit, so no atexit handler runs and no stdio buffer is flushed; the final text therefore
 * goes out through write.
 */
#include "io/fatal_stop.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "io/console.h"
#include "io/diagnostics.h"
#include "io/pending_error.h"
#include "io/stop_signals.h"
#include "io/text_file.h"

namespace mirvel {

namespace {

// Works from the top four bits down, so leading zeros are kept: 0x2F is appended as "002F".
void AppendHex4(FatalMessage& message, std::uint16_t value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        message.bytes[message.length++] = Digits[(value >> shift) & 0xF];
}

// The terminating NUL is not copied; length alone marks the end of the message.
void AppendText(FatalMessage& message, const char* text)
{
    while (*text != '\0')
        message.bytes[message.length++] = *text++;
}

void WriteToStandardOutput(const char* bytes, std::size_t length)
{
    // The message goes out whatever happened to the screen; a failure here
    // has nowhere left to be reported.
    RetryAlways([&] { return write(STDOUT_FILENO, bytes, length); });
}

const char* VerbOf(std::uint16_t operation)
{
    switch (operation) {
    case OperationCreate: return "cannot create";
    case OperationOpen: return "cannot open";
    case OperationClose: return "cannot close";
    case OperationRead: return "cannot read";
    case OperationWrite: return "cannot write";
    case OperationSeek: return "cannot find the end of";
    case OperationDeviceInformation: return "cannot examine";
    case OperationFindFirst:
    case OperationFindNext: return "cannot list";
    default: return "cannot use";
    }
}

// One line on standard error that names what failed and why.
void DiagnoseFailure(std::uint16_t code, std::uint16_t operation)
{
    // Typed input failed here, not a file, so this case is answered before the stored failure
    // detail is looked at.
    if (code == CodeInvalidNumber && operation == OperationKeyboardInput) {
        Diagnose("the disk number typed is not a number");
        return;
    }
    const FailureDetail& detail = LastFailureDetail();
    // A reason given by the program wins over the host's errno text, and "failed" stands in when
    // there is neither.
    const char* reason = detail.reason;
    if (reason == nullptr)
        reason = detail.host_error != 0 ? std::strerror(detail.host_error) : "failed";
    bool has_path = detail.path[0] != '\0';
    // With a reason of the program's own and no host error the verb is left out, as in "disk image
    // a.img: <reason>". A host error keeps it: "cannot list disk image a.img: No such file or
    // directory".
    if (detail.host_error == 0 && detail.reason != nullptr && has_path)
        Diagnose("%s %s: %s", detail.role, detail.path, reason); // the path itself is the fault
    else
        Diagnose("%s %s%s%s: %s", VerbOf(operation), detail.role, has_path ? " " : "", detail.path, reason);
}

// Dying by the signal itself lets the parent process see which signal ended the program, which a
// plain exit status would not show.
[[noreturn]] void EndBySignal(int signal_number)
{
    Diagnose("stopped by signal %d (%s); the catalogue keeps its whole lines", signal_number, strsignal(signal_number));
    // The default action must be back and the signal unblocked before raise. With a handler still
    // installed or the signal still blocked, raise would return and the program would end through
    // the _exit below, for example with 143 for signal 15.
    struct sigaction restore = {};
    restore.sa_handler = SIG_DFL;
    sigemptyset(&restore.sa_mask);
    sigaction(signal_number, &restore, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number); // not reached: the signal ends the program
}

} // namespace

void ServeFailure(std::uint16_t site)
{
    // An error already pending keeps its own code and operation; the interruption is used only
    // when there is none.
    if (!ErrorPending() && InterruptionCode() != 0)
        SetErrorCode(InterruptionCode(), OperationNone);
    if (ErrorPending()) {
        PendingError error = TakePendingError();
        FatalError(error.code, error.operation, site);
    }
}

FatalMessage FormatFatalMessage(std::uint16_t code, std::uint16_t operation, std::uint16_t site)
{
    FatalMessage message {};
    AppendText(message, "Runtime error ");
    // Only the last three digits are shown, padded with zeros: 5 gives "005" and 1234 would give
    // "234".
    int shown = code % 1000;
    message.bytes[message.length++] = static_cast<char>('0' + shown / 100);
    message.bytes[message.length++] = static_cast<char>('0' + shown / 10 % 10);
    message.bytes[message.length++] = static_cast<char>('0' + shown % 10);
    AppendText(message, " at ");
    AppendHex4(message, operation);
    message.bytes[message.length++] = ':';
    AppendHex4(message, site);
    message.bytes[message.length++] = '.';
    // The text comes to 31 bytes whatever the values are, so the two bytes of line end that
    // FatalError adds still fit in the 40.
    return message;
}

void FatalError(std::uint16_t code, std::uint16_t operation, std::uint16_t site)
{
    // This comes first because each branch below ends the process, and nothing after it could
    // settle the files.
    SettleFilesOnStop();
    // A stop signal travels as CodeStopSignal plus its number, so the difference is the signal to
    // raise.
    if (code > CodeStopSignal)
        EndBySignal(code - CodeStopSignal);
    // Typed input is discarded so that it is not left for whatever reads the terminal next.
    if (code == CodeBreak) {
        DiscardTypedInput();
        if (TerminalEchoedBreak())
            WriteToStandardOutput("\n", 1);
        else
            WriteToStandardOutput("^C\n", 3);
        _exit(255);
    }
    FatalMessage message = FormatFatalMessage(code, operation, site);
    message.bytes[message.length++] = '\r';
    message.bytes[message.length++] = '\n';
    WriteToStandardOutput(message.bytes, static_cast<std::size_t>(message.length));
    DiagnoseFailure(code, operation);
    // The status holds only eight bits, so a code above 255 shows in full in the message but not
    // here: 260 exits with 4.
    _exit(code & 0xFF);
}

} // namespace mirvel
