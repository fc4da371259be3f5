// A disk catalogued in parts: its root, then a directory of it under the
// same number, each a run of its own. A later finished run replaces an
// earlier finished run of its disk only where the two share an entry name
// (the NAME column, byte for byte): that is a re-scan. Runs that share no
// name are parts, and all count. A run replaced stays replaced, even when
// its re-scan is replaced in turn.
//
// Whether a run shares a name with any later one cannot be told from a
// few values: this pass keeps, for each disk scanned twice or more, the
// names of the runs that count so far. Those runs share no name, so that
// is at most the names one disk holds, however often it was scanned; a
// replaced run's names are let go at once. Disks with a single finished
// run, the most, keep nothing here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "find/read/catalogue_runs.h"
#include "find/read/keyed_hash.h"

namespace mirvel {

// A disk and the NAME column of one of its entries.
using PartName = std::array<char, 14>;

struct PartNameHash {
    HashKey key;
    std::size_t operator()(const PartName& name) const;
};

struct PartsLearner {
    CatalogueRuns* runs = nullptr; // learnt by the first pass; their latest runs are set here
    RunSplitter splitter;
    std::uint64_t entries = 0;
    std::uint64_t closings = 0;
    // The run begun last, while its end is not known; its names only where
    // its disk has two finished runs or more.
    bool open = false;
    bool open_kept = false;
    unsigned open_disk = 0;
    std::uint64_t open_start = 0;
    std::vector<PartName> open_names;
    // The finished runs that count so far, and which of them holds a name.
    struct Counting {
        unsigned disk = 0;
        std::uint64_t start = 0;
        std::vector<PartName> names; // empty once replaced
        bool replaced = false;
    };
    std::vector<Counting> counting;
    std::vector<std::uint32_t> free_slots; // of runs replaced, for the next
    std::unordered_map<PartName, std::uint32_t, PartNameHash> holder;
};

// True when a disk of runs has two finished runs or more: only then can a
// run be a part, and the parts need a pass of their own.
bool MayHoldParts(const CatalogueRuns& runs);

PartsLearner StartLearningParts(CatalogueRuns& runs);
void LearnPartsEntry(PartsLearner& learner, std::string_view line, unsigned disk);
void LearnPartsClosingLine(PartsLearner& learner);
// Sets each disk's latest runs.
void FinishLearningParts(PartsLearner& learner);

} // namespace mirvel
