// What a sink is: the answer of one mode, fed the matching entries of each
// catalogue in turn. Every sink has the same shape, six functions over its
// own record, so that the reading drives each alike and a new mode is a new
// sink, not a new branch where the stages are wired:
//
//   BeginCatalogue(sink, name, runs)  a catalogue, named name, is read now;
//                                     runs where they were learnt, else none
//   TakeEntry(sink, entry)            an entry of it that meets the query
//   EndCatalogue(sink, runs)          it was read to its end
//   DropCatalogue(sink)               it could not be: what it gave goes,
//                                     as far as it was not shown yet
//   FinishSink(sink)                  shows what is left, onto the output
//                                     with the printer that the sink was
//                                     made with; how many entries or disks
//                                     were shown
//   ShownSoFar(sink)                  how many it has shown so far
#pragma once

#include <cstddef>
#include <string_view>

#include "find/match/matched_entry.h"
#include "find/print/output.h"
#include "find/print/printer.h"
#include "find/read/catalogue_runs.h"
