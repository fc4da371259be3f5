// How far --show reads a disk, whether a directory or an image: a
// diskette's tree is shallow and its texts small, so that a link loop, a
// directory chain that leads back up, a whole file system named by mistake
// or a huge file cannot run on or fill the memory.
#pragma once

#include <cstddef>

namespace mirvel {

// How deep a disk's directories are walked.
inline constexpr std::size_t DeepestDirectory = 16;

// The most bytes of a text that are read; a text cut there is told on
// standard error.
inline constexpr std::size_t MostTextBytes = std::size_t {16} << 20;

} // namespace mirvel
