// The catalogue is a text file, never a diskette: a swapped /S and /D, or a
// /D completed to an image's name, would otherwise append text to an image
// and cut it at a Ctrl-Z.
#pragma once

#include "text/path_text.h"

namespace mirvel {

// Sets code 5 (access denied) when the catalogue at catalogue_path is a
// diskette: the medium the run reads from source_path (the same file after
// links), a file the FAT reader takes for a FAT medium, or a block device.
// Only looks: nothing is opened for writing, and nothing changes.
void RefuseDisketteAsCatalogue(const PathText& catalogue_path, const PathText& source_path);

} // namespace mirvel
