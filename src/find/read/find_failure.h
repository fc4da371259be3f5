// Why mirvel-find stops with status 2: one line for standard error.
#pragma once

#include <string>

namespace mirvel {

struct FindFailure {
    std::string message;
    // A catalogue that could not be opened or read: where several are
    // asked, the others still answer.
    bool catalogue_unreadable = false;
};

[[noreturn]] inline void StopFind(std::string message) { throw FindFailure {std::move(message)}; }

// The catalogue being read cannot be: message names it.
[[noreturn]] inline void StopReadingCatalogue(std::string message)
{
    throw FindFailure {.message = std::move(message), .catalogue_unreadable = true};
}

} // namespace mirvel
