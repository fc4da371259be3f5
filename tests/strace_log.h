// The system calls of a run as strace logs them, each with the file its
// descriptor was opened as, so that a test can find the N-th call of a kind
// on a given file and inject a failure there.
#pragma once

#include <string>
#include <vector>

namespace mirvel {

namespace test_support {

struct TracedCall {
    std::string name;
    int fd = -1;
    std::string path;  // what the descriptor was opened as
    std::string flags; // how it was opened
};

// The calls of a log written by strace -f -qq with openat traced as well.
std::vector<TracedCall> ParseStraceLog(const std::string& log);

} // namespace test_support

} // namespace mirvel
