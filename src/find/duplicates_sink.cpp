#include "find/duplicates_sink.h"

#include <algorithm>
#include <limits>

namespace {

// The top bit of a held hash, and of the offset of a bucket's first entry
// that takes its place, is clear. Sorting out the groups sets it: an entry
// then carries the offset of its group's first entry, or Dropped.
constexpr std::uint64_t Placed = std::uint64_t {1} << 63;
constexpr std::uint64_t Dropped = std::numeric_limits<std::uint64_t>::max();

struct Key {
    EntryKind kind;
    std::string_view from, to, date, subject;
    bool operator==(const Key&) const = default;
};

Key KeyOf(const EntryFields& fields) { return {fields.kind, fields.from, fields.to, fields.date, fields.subject}; }

// Keyed afresh for each run: keys built to share a hash would make a
// bucket of them, which is sorted out in time quadratic in its size.
std::uint64_t HashOf(const Key& key, const HashKey& hash_key)
{
    KeyedHasher hasher = StartHash(hash_key);
    HashByte(hasher, static_cast<unsigned char>(key.kind));
    for (std::string_view part : {key.from, key.to, key.date, key.subject})
        HashText(hasher, part);
    return FinishHash(hasher);
}

bool OnTwoDisks(const KeyedEntry* first, const KeyedEntry* last)
{
    return std::any_of(first, last, [&](const KeyedEntry& entry) { return entry.disk != first->disk; });
}

// One bucket of equal hashes, in catalogue order: split by the keys
// themselves (a hash may be shared by different keys), and each group of
// entries on two disks or more marked with its first entry's offset.
void SortOutBucket(
    KeyedEntry* first, KeyedEntry* last, const LineReader& read_line, std::string& leader_buffer, std::string& buffer)
{
    for (KeyedEntry* leader = first; leader != last; ++leader) {
        if ((leader->key_hash & Placed) != 0)
            continue;
        std::uint64_t hash = leader->key_hash;
        Key leader_key = KeyOf(ParseEntry(read_line(leader->offset, leader_buffer)));
        std::uint64_t mark = Placed | leader->offset;
        leader->key_hash = mark;
        bool other_disk = false;
        for (KeyedEntry* other = leader + 1; other != last; ++other) {
            if (other->key_hash == hash && KeyOf(ParseEntry(read_line(other->offset, buffer))) == leader_key) {
                other->key_hash = mark;
                other_disk = other_disk || other->disk != leader->disk;
            }
        }
        for (KeyedEntry* member = leader; !other_disk && member != last; ++member) {
            if (member->key_hash == mark)
                member->key_hash = Dropped;
        }
    }
}

bool ByKeyThenOffset(const KeyedEntry& a, const KeyedEntry& b)
{
    return a.key_hash != b.key_hash ? a.key_hash < b.key_hash : a.offset < b.offset;
}

} // namespace

DuplicatesSink MakeDuplicatesSink(std::size_t entries)
{
    DuplicatesSink sink;
    sink.entries.reserve(entries);
    sink.hash_key = RandomHashKey();
    return sink;
}

void TakeEntry(DuplicatesSink& sink, const MatchedEntry& entry)
{
    sink.entries.push_back({.key_hash = HashOf(KeyOf(entry.fields), sink.hash_key) & ~Placed,
        .offset = entry.offset,
        .number = entry.number,
        .disk = entry.fields.disk & 0xFFFFFFu,
        .run_month = static_cast<std::uint32_t>(entry.run_date.month) & 0xFFu,
        .run_year = static_cast<std::uint16_t>(entry.run_date.year),
        .run_day = static_cast<std::uint8_t>(entry.run_date.day)});
}

std::size_t FinishDuplicates(DuplicatesSink& sink, const LineReader& read_line, Output& output, const Printer& printer)
{
    std::vector<KeyedEntry>& entries = sink.entries;
    std::sort(entries.begin(), entries.end(), ByKeyThenOffset);
    // Buckets of one hash: only those on two disks can hold a group. Each
    // is then known by its first entry's offset instead of its hash, so
    // that the buckets are sorted out in catalogue order and the lines read
    // back lie near the ones read before.
    for (std::size_t start = 0; start < entries.size();) {
        std::size_t end = start + 1;
        while (end < entries.size() && entries[end].key_hash == entries[start].key_hash)
            ++end;
        bool candidates = OnTwoDisks(&entries[start], &entries[start] + (end - start));
        std::uint64_t first_offset = entries[start].offset;
        for (std::size_t i = start; i < end; ++i)
            entries[i].key_hash = candidates ? first_offset : Dropped;
        start = end;
    }
    std::erase_if(entries, [](const KeyedEntry& entry) { return entry.key_hash == Dropped; });
    std::sort(entries.begin(), entries.end(), ByKeyThenOffset);
    std::string leader_buffer, buffer;
    for (std::size_t start = 0; start < entries.size();) {
        std::size_t end = start + 1;
        while (end < entries.size() && entries[end].key_hash == entries[start].key_hash)
            ++end;
        SortOutBucket(&entries[start], &entries[start] + (end - start), read_line, leader_buffer, buffer);
        start = end;
    }
    std::erase_if(entries, [](const KeyedEntry& entry) { return entry.key_hash == Dropped; });
    std::sort(entries.begin(), entries.end(), ByKeyThenOffset);
    std::size_t group = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0)
            printer.entry_header(output, true);
        if (i == 0 || entries[i].key_hash != entries[i - 1].key_hash) {
            if (group++ > 0)
                printer.group_break(output);
        }
        EntryFields fields = ParseEntry(read_line(entries[i].offset, buffer));
        printer.entry(output,
            {.fields = fields,
                .line = entries[i].number,
                .run_date = {entries[i].run_year, static_cast<int>(entries[i].run_month), entries[i].run_day, 0},
                .group = group});
        FlushWhenFull(output);
    }
    return entries.size();
}
