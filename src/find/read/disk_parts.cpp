#include "find/read/disk_parts.h"

#include <algorithm>
#include <cstring>

#include "catalogue/catalogue_layout.h"

namespace mirvel {

namespace {

PartName NameOf(std::string_view line, unsigned disk)
{
    // Five digits from 10000 on move every column one place right.
    const std::size_t digits = disk >= 10000 ? 5 : 4;
    PartName name {};
    name[0] = static_cast<char>(disk >> 8);
    name[1] = static_cast<char>(disk & 0xFF);
    std::string_view column = line.substr(std::min(line.size(), digits + 1), catalogue_layout::NameWidth);
    std::memcpy(name.data() + 2, column.data(), column.size());
    return name;
}

bool KeepsNames(const PartsLearner& learner, unsigned disk)
{
    auto found = learner.runs->disks.find(disk);
    return found != learner.runs->disks.end() && found->second.finished >= 2;
}

void Replace(PartsLearner& learner, std::uint32_t slot)
{
    PartsLearner::Counting& run = learner.counting[slot];
    for (const PartName& name : run.names) {
        auto held = learner.holder.find(name);
        if (held != learner.holder.end() && held->second == slot)
            learner.holder.erase(held);
    }
    run.names = {};
    run.replaced = true;
    learner.free_slots.push_back(slot);
}

// The open run was finished by its closing line: every run that counted
// and shares a name with it is a run it scanned again.
void TakeFinishedRun(PartsLearner& learner)
{
    for (const PartName& name : learner.open_names) {
        auto held = learner.holder.find(name);
        if (held != learner.holder.end())
            Replace(learner, held->second);
    }
    std::uint32_t slot;
    if (!learner.free_slots.empty()) {
        slot = learner.free_slots.back();
        learner.free_slots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(learner.counting.size());
        learner.counting.emplace_back();
    }
    // The disk's last finished run: no later run can replace it, so its
    // names need not be kept.
    if (learner.runs->disks[learner.open_disk].latest_start == learner.open_start)
        learner.open_names.clear();
    for (const PartName& name : learner.open_names)
        learner.holder.emplace(name, slot);
    learner.counting[slot] = {.disk = learner.open_disk,
        .start = learner.open_start,
        .names = std::move(learner.open_names),
        .replaced = false};
    learner.open_names = {};
}

// A stopped run replaces nothing.
void DropOpenRun(PartsLearner& learner)
{
    learner.open = false;
    learner.open_kept = false;
    learner.open_names.clear();
}

} // namespace

std::size_t PartNameHash::operator()(const PartName& name) const
{
    KeyedHasher hasher = StartHash(key);
    HashText(hasher, std::string_view(name.data(), name.size()));
    return static_cast<std::size_t>(FinishHash(hasher));
}

bool MayHoldParts(const CatalogueRuns& runs)
{
    return std::any_of(
        runs.disks.begin(), runs.disks.end(), [](const auto& disk) { return disk.second.finished >= 2; });
}

PartsLearner StartLearningParts(CatalogueRuns& runs)
{
    PartsLearner learner;
    learner.runs = &runs;
    // Keyed afresh for each run, so that names built to share a hash
    // cannot make the table slow.
    learner.holder = decltype(PartsLearner::holder)(0, PartNameHash {RandomHashKey()});
    return learner;
}

void LearnPartsEntry(PartsLearner& learner, std::string_view line, unsigned disk)
{
    std::uint64_t entry = learner.entries++;
    std::size_t begun = learner.splitter.runs;
    RunOfEntry(learner.splitter, line, disk);
    if (learner.splitter.runs != begun) {
        DropOpenRun(learner);
        learner.open = true;
        learner.open_kept = KeepsNames(learner, disk);
        learner.open_disk = disk;
        learner.open_start = entry;
    }
    if (learner.open_kept)
        learner.open_names.push_back(NameOf(line, disk));
}

void LearnPartsClosingLine(PartsLearner& learner)
{
    if (learner.open_kept)
        TakeFinishedRun(learner);
    DropOpenRun(learner);
    ++learner.closings;
    EndRuns(learner.splitter);
}

void FinishLearningParts(PartsLearner& learner)
{
    DropOpenRun(learner);
    for (const PartsLearner::Counting& run : learner.counting) {
        if (!run.replaced)
            learner.runs->disks[run.disk].part_starts.push_back(run.start);
    }
    for (auto& [disk, runs] : learner.runs->disks)
        std::sort(runs.part_starts.begin(), runs.part_starts.end());
    learner.counting = {};
    learner.holder = {};
}

} // namespace mirvel
