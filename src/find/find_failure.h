// Why mirvel-find stops with status 2: one line for standard error.
#pragma once

#include <string>

struct FindFailure {
    std::string message;
};

[[noreturn]] inline void StopFind(std::string message) { throw FindFailure {std::move(message)}; }
