// The kernels of the low layer, for the path in use: one table, filled
// when the program starts (vector_dispatch.h).
#pragma once

#include <cstddef>

namespace mirvel {

struct VectorKernels {
    // The length of the run at the start of bytes (at most count) that
    // holds no line end (CR, LF, Ctrl-Z) and, for the second, no byte
    // beyond ASCII (line_runs.h).
    std::size_t (*line_run_length)(const unsigned char* bytes, std::size_t count);
    std::size_t (*ascii_line_run_length)(const unsigned char* bytes, std::size_t count);
};

// Read at every line, so kept where a load reaches it.
extern VectorKernels vector_kernels;

} // namespace mirvel
