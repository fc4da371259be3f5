// Where answers go: standard output, collected and passed on in large
// blocks. A failed write stops the program with status 2.
#pragma once

#include <cstdio>
#include <string>

struct Query;

// How much is collected before it is passed on.
inline constexpr std::size_t OutputBlockSize = 1 << 18;

struct Output {
    std::FILE* stream = stdout;
    std::string buffer;
    // The query whose matches the table marks in colour, or none.
    const Query* coloured = nullptr;
    // Where several catalogues are asked, each answer names its own: in a
    // column first, in the table as wide as this (0: one catalogue, no
    // column).
    std::size_t catalogue_width = 0;
};

// Passes the buffer on once it is large; what waits stays small however
// much matches.
void FlushWhenFull(Output& output);

// Passes on everything, standard output's own buffer included.
void FlushOutput(Output& output);
