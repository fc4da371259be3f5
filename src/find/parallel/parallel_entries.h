// The pass that shows, on several cores, where that pays: a regular file
// large enough, a query whose every match holds a literal, and no runs to
// follow. The text is read in blocks that end at line ends, each scanned
// on a core of its own, and the entries found are handed to the sink in
// catalogue order, with the same line numbers, the same other lines and
// the same end as one core would find.
#pragma once

#include "find/match/matched_entry.h"
#include "find/match/query.h"
#include "find/read/catalogue_reader.h"
#include "find/read/other_lines.h"
#include "find/read/visitor.h"

namespace mirvel {

// How many cores a large catalogue is searched on: those online, at most
// eight, or MIRVEL_FIND_THREADS where it names a number from 1 on.
unsigned FindThreads();

// Reads the entries of reader that meet query into take (until it has had
// enough) and its other
// lines into others, as ReadEntries does without runs, and true; false,
// having read nothing, where one core is as quick. A file found shorter
// than it was measured ends the query with status 2 ("cut short while it
// was read", as a mapped window that faults says) once the entries of the
// blocks before its end have been handed on.
bool ReadEntriesInParallel(
    const CatalogueReader& reader, const Query& query, const Visitor<MatchedEntry>& take, OtherLines& others);

} // namespace mirvel
