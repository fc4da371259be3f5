/*
 * Grows and cuts the chunked store, keeping just as many chunks as its size needs.
 */
#include "find/take/keyed_entries.h"

namespace mirvel {

void Append(KeyedEntries& entries, const KeyedEntry& entry)
{
    if ((entries.size >> KeyedEntries::ChunkShift) == entries.chunks.size())
        entries.chunks.push_back(std::make_unique_for_overwrite<KeyedEntry[]>(KeyedEntries::ChunkSize));
    At(entries, entries.size++) = entry;
}

void Truncate(KeyedEntries& entries, std::size_t size)
{
    if (size >= entries.size)
        return;
    entries.size = size;
    // Rounds up, so a part-filled last chunk stays: 32769 entries keep 2 chunks.
    entries.chunks.resize((size + KeyedEntries::ChunkSize - 1) >> KeyedEntries::ChunkShift);
}

} // namespace mirvel
