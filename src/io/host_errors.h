// How host failures become the program's DOS-style error codes.
#pragma once

#include <cstdint>

#include "io/pending_error.h"

namespace mirvel {

// The code for errno value error, raised by an operation on host_path. A
// missing file is "file not found" (2) only when its directory exists;
// otherwise it is "path not found" (3).
std::uint16_t CodeForHostError(int error, const char* host_path);

// Records a host call's failure with errno value error on host_path as the
// pending code: a call interrupted for a break or a stop signal fails with
// that, any other with its mapped code and what the host said.
void FailHostCall(int error, FailedOperation operation, const char* role, const char* host_path);

} // namespace mirvel
