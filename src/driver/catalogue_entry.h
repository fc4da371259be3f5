// One catalogue line for one source file.
#pragma once

#include <cstdint>

#include "io/platform_services.h"
#include "io/text_file.h"

namespace mirvel {

// Reads the file's first two lines, closes it, and appends the entry line
// for its kind to the catalogue. Kinds without a layout get no line.
void WriteCatalogueEntry(
    const PathText& source_path, std::uint16_t disk_number, const DirectoryEntry& entry, TextFile& catalogue);

} // namespace mirvel
