// The program-wide pending error code, and the one way the program stops
// after a failed operation.
#pragma once

#include <cstdint>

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
};

// Records a failure. The first failure stays pending until it is checked or
// taken, so later pieces of the same statement cannot overwrite it.
void SetErrorCode(std::uint16_t code, FailedOperation operation);

bool ErrorPending();

// The pending failure as a whole, so that it can be put back after an
// operation whose own failure must not count.
struct PendingError {
    std::uint16_t code = 0;
    FailedOperation operation = OperationNone;
};
PendingError TakePendingError();
void RestorePendingError(PendingError error);

// Returns the pending code and clears it.
std::uint16_t TakeErrorCode();

// Stops the program through FatalError when a code is pending. site names
// the call site in the fatal message, so a maintainer can tell where it
// stopped.
void CheckIo(std::uint16_t site);

// Writes "Runtime error NNN at OOOO:SSSS." to standard output and exits with
// code as the status. Before that, open files keep only their whole lines and
// the screen is passed on.
[[noreturn]] void FatalError(std::uint16_t code, std::uint16_t operation, std::uint16_t site);

// The exact bytes of the fatal message, without the line end.
struct FatalMessage {
    char bytes[40];
    int length;
};
FatalMessage FormatFatalMessage(std::uint16_t code, std::uint16_t operation, std::uint16_t site);
