// --show: after each answer, the text it names, read from its disk. Each
// disk is opened and listed once per query, however many answers it
// gives; what cannot be shown is one line on standard error for that
// answer, and the query goes on (status 2 at its end).
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "find/print/output.h"
#include "find/read/catalogue_line.h"
#include "find/show/disk_files.h"
#include "find/show/show_settings.h"

namespace mirvel {

struct TextShower {
    ShowSettings settings;
    bool jsonl = false; // the texts as fields of each object, else lines under each row
    std::map<unsigned, OpenedDisk> disks;
    std::deque<unsigned> held; // the image disks whose handle and FAT are held, the oldest first
    bool failed = false;       // a text could not be shown
    std::string bytes;         // room for one text at a time
};

// The texts of the entry whose row (or JSON object) was written to the
// output from row_start on.
void ShowTextsOf(TextShower& shower, Output& output, std::size_t row_start, const EntryFields& fields);

} // namespace mirvel
