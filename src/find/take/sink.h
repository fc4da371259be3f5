// What a sink is: the answer of one mode, fed the matching entries of each
// catalogue in turn. Every sink has the same shape, functions over its own
// record, so that the reading drives each alike and a new mode is a new
// sink, not a new branch where the stages are wired. Two it must have:
//
//   TakeEntry(sink, entry)            an entry of the catalogue read now
//                                     that meets the query
//   FinishSink(sink)                  shows what is left, onto the output
//                                     with the printer that the sink was
//                                     made with; how many entries or disks
//                                     were shown
//
// and the others where its mode needs them; without one, the default
// below stands (nothing done, or nothing shown yet, or never enough):
//
//   BeginCatalogue(sink, name, runs)  a catalogue, named name, is read now;
//                                     runs where they were learnt, else none
//   EndCatalogue(sink, runs)          it was read to its end
//   DropCatalogue(sink)               it could not be: what it gave goes,
//                                     as far as it was not shown yet
//   ShownSoFar(sink)                  how many it has shown so far
//   HasEnough(sink)                   it has its answer: the entries still
//                                     unread would not change it, so the
//                                     reading stops
//
// The reading calls them through the Sink* functions here.
#pragma once

#include <cstddef>
#include <string_view>

#include "find/match/matched_entry.h"
#include "find/print/output.h"
#include "find/print/printer.h"
#include "find/read/catalogue_runs.h"

namespace mirvel {

template <typename Sink>
void SinkBeginCatalogue(Sink& sink, std::string_view name, const CatalogueRuns* runs)
{
    if constexpr (requires { BeginCatalogue(sink, name, runs); })
        BeginCatalogue(sink, name, runs);
}

template <typename Sink>
void SinkEndCatalogue(Sink& sink, const CatalogueRuns* runs)
{
    if constexpr (requires { EndCatalogue(sink, runs); })
        EndCatalogue(sink, runs);
}

template <typename Sink>
void SinkDropCatalogue(Sink& sink)
{
    if constexpr (requires { DropCatalogue(sink); })
        DropCatalogue(sink);
}

template <typename Sink>
std::size_t SinkShownSoFar(const Sink& sink)
{
    if constexpr (requires { ShownSoFar(sink); })
        return ShownSoFar(sink);
    else
        return 0;
}

template <typename Sink>
bool SinkHasEnough(const Sink& sink)
{
    if constexpr (requires { HasEnough(sink); })
        return HasEnough(sink);
    else
        return false;
}

} // namespace mirvel
