// How host failures become the program's DOS-style error codes.
#pragma once

#include <cstdint>

// The code for errno value error, raised by an operation on host_path. A
// missing file is "file not found" (2) only when its directory exists;
// otherwise it is "path not found" (3).
std::uint16_t CodeForHostError(int error, const char* host_path);
