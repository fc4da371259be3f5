// The entries that --duplicates holds, in chunks of one size: growing
// never moves or copies what is held, so that the memory is that of the
// entries themselves, never twice it while a vector grows. Sorted in place
// through a random-access iterator.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace mirvel {

// What an entry is sorted by: one thing at each step of sorting out the
// groups, each under its own name. The three share one word, so that an
// entry stays 32 bytes however many are held.
union DuplicateOrder {
    std::uint64_t key_hash; // as taken: the hash of its key
    std::uint64_t bucket;   // among the candidates: the position of the first entry of its hash
    std::uint64_t group;    // sorted out: the position of its group's first entry
};

struct KeyedEntry {
    DuplicateOrder order = {};
    // Where its line stands among the texts of all catalogues read: those
    // of a catalogue after those of the one before.
    std::uint64_t position = 0;
    std::uint64_t number = 0;
    std::uint32_t catalogue : 31 = 0;
    // The first entry of a bucket or a group keeps its hash in order (its
    // bucket or group is its own position), so that every line read back
    // can be checked against the key it had.
    std::uint32_t holds_hash : 1 = 0;
    std::uint16_t disk = 0;
    std::uint16_t run_date = 0; // packed; 0: none
};
static_assert(sizeof(KeyedEntry) <= 32);

struct KeyedEntries {
    static constexpr std::size_t ChunkShift = 15; // 32768 entries, 1 MiB
    static constexpr std::size_t ChunkSize = std::size_t {1} << ChunkShift;
    std::vector<std::unique_ptr<KeyedEntry[]>> chunks;
    std::size_t size = 0;
};

void Append(KeyedEntries& entries, const KeyedEntry& entry);
// Keeps the first size entries and lets the chunks after them go.
void Truncate(KeyedEntries& entries, std::size_t size);

inline KeyedEntry& At(KeyedEntries& entries, std::size_t index)
{
    return entries.chunks[index >> KeyedEntries::ChunkShift][index & (KeyedEntries::ChunkSize - 1)];
}

struct KeyedEntryIterator {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = KeyedEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = KeyedEntry*;
    using reference = KeyedEntry&;

    KeyedEntries* entries = nullptr;
    difference_type index = 0;

    reference operator*() const { return At(*entries, static_cast<std::size_t>(index)); }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type offset) const { return *(*this + offset); }
    KeyedEntryIterator& operator++() { return ++index, *this; }
    KeyedEntryIterator operator++(int) { return {entries, index++}; }
    KeyedEntryIterator& operator--() { return --index, *this; }
    KeyedEntryIterator operator--(int) { return {entries, index--}; }
    KeyedEntryIterator& operator+=(difference_type offset) { return index += offset, *this; }
    KeyedEntryIterator& operator-=(difference_type offset) { return index -= offset, *this; }
    friend KeyedEntryIterator operator+(KeyedEntryIterator at, difference_type offset) { return at += offset; }
    friend KeyedEntryIterator operator+(difference_type offset, KeyedEntryIterator at) { return at += offset; }
    friend KeyedEntryIterator operator-(KeyedEntryIterator at, difference_type offset) { return at -= offset; }
    friend difference_type operator-(const KeyedEntryIterator& a, const KeyedEntryIterator& b)
    {
        return a.index - b.index;
    }
    friend bool operator==(const KeyedEntryIterator& a, const KeyedEntryIterator& b) { return a.index == b.index; }
    friend auto operator<=>(const KeyedEntryIterator& a, const KeyedEntryIterator& b) { return a.index <=> b.index; }
};

inline KeyedEntryIterator Begin(KeyedEntries& entries) { return {&entries, 0}; }
inline KeyedEntryIterator End(KeyedEntries& entries) { return {&entries, static_cast<std::ptrdiff_t>(entries.size)}; }

} // namespace mirvel
