// The program-wide pending error code.
//
// A failing operation records its code here; the check that follows every
// statement (fatal_stop.h) turns it into the stop. This file knows nothing of
// files or of the stop, so every layer above can record a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mirvel {

// Which kind of operation failed, shown first in the fatal message's location.
// The values are the MS-DOS function numbers of the same services.
enum FailedOperation : std::uint16_t {
    OperationNone = 0x00,
    OperationKeyboardInput = 0x0A,
    OperationCreate = 0x3C,
    OperationOpen = 0x3D,
    OperationClose = 0x3E,
    OperationRead = 0x3F,
    OperationWrite = 0x40,
    OperationSeek = 0x42,
    OperationDeviceInformation = 0x44,
    OperationFindFirst = 0x4E,
    OperationFindNext = 0x4F,
};

// Error codes with a meaning of their own.
enum ErrorCode : std::uint16_t {
    CodeFileNotFound = 2,
    CodePathNotFound = 3,
    CodeTooManyOpenFiles = 4,
    CodeAccessDenied = 5,
    CodeFileExists = 80,
    CodeDiskFull = 101,
    CodeInvalidNumber = 106,
    CodeWriteProtected = 150,
    CodeDriveNotReady = 152,
    CodeGeneralFailure = 162,
    // A keyboard break; it ends the program with status 255 and no message.
    CodeBreak = 255,
    // SIGHUP, SIGTERM or SIGQUIT: this plus the signal's number. The program
    // stops as on a failure and then ends by the signal itself.
    CodeStopSignal = 0x100,
};

// What the host said about a failure, for the line on standard error.
inline constexpr std::size_t FailurePathCapacity = 4096;
struct FailureDetail {
    int host_error = 0;           // errno, or 0
    const char* reason = nullptr; // the program's own reason, when there is no errno
    const char* role = "";        // what failed: "catalogue", "source file", ...
    char path[FailurePathCapacity] = {};
};

// Records a failure. The first failure stays pending until it is checked or
// taken, so later pieces of the same statement cannot overwrite it.
void SetErrorCode(std::uint16_t code, FailedOperation operation);

// The same, with what the host said about it.
void SetErrorCode(std::uint16_t code, FailedOperation operation, int host_error, const char* role,
    std::string_view path, const char* reason = nullptr);

// The pending failure as a whole, so that it can be put back after an
// operation whose own failure must not count.
struct PendingError {
    std::uint16_t code = 0;
    FailedOperation operation = OperationNone;
};

namespace pending_error_state {
// Asked after every operation, so the question is answered where it is
// asked; only this file's functions change it.
inline PendingError pending;
} // namespace pending_error_state

inline bool ErrorPending() { return pending_error_state::pending.code != 0; }
PendingError TakePendingError();
void RestorePendingError(PendingError error);

// Returns the pending code and clears it.
std::uint16_t TakeErrorCode();

// What was said of the last failure recorded, kept after it is taken.
const FailureDetail& LastFailureDetail();

} // namespace mirvel
