#include "find/duplicates_sink.h"

#include <algorithm>
#include <limits>

namespace {

// The top bit of a held hash, and of the position of a bucket's first entry
// that takes its place, is clear. Sorting out the groups sets it: an entry
// then carries the position of its group's first entry, or Dropped.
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

// A disk is a disk of its catalogue.
bool OtherDisk(const KeyedEntry& a, const KeyedEntry& b) { return a.disk != b.disk || a.catalogue != b.catalogue; }

bool OnTwoDisks(const KeyedEntry* first, const KeyedEntry* last)
{
    return std::any_of(first, last, [&](const KeyedEntry& entry) { return OtherDisk(entry, *first); });
}

// A run's date in 16 bits: a closing line's two-digit year is one of the
// hundred from 1980 to 2079.
std::uint16_t PackedDate(const CalendarDate& date)
{
    if (!IsRealDate(date) || date.year < 1980 || date.year > 2079)
        return 0;
    return static_cast<std::uint16_t>((date.year - 1979) << 9 | date.month << 5 | date.day);
}

CalendarDate UnpackedDate(std::uint16_t packed)
{
    if (packed == 0)
        return {};
    return {(packed >> 9) + 1979, (packed >> 5) & 0xF, packed & 0x1F, 0};
}

// An entry's line read back from its catalogue.
using EntryLineReader = std::function<std::string_view(const KeyedEntry& entry, std::string& buffer)>;

// One bucket of equal hashes, in catalogue order: split by the keys
// themselves (a hash may be shared by different keys), and each group of
// entries on two disks or more marked with its first entry's position.
void SortOutBucket(KeyedEntry* first, KeyedEntry* last, const EntryLineReader& read_line, std::string& leader_buffer,
    std::string& buffer)
{
    for (KeyedEntry* leader = first; leader != last; ++leader) {
        if ((leader->key_hash & Placed) != 0)
            continue;
        std::uint64_t hash = leader->key_hash;
        Key leader_key = KeyOf(ParseEntry(read_line(*leader, leader_buffer)));
        std::uint64_t mark = Placed | leader->position;
        leader->key_hash = mark;
        bool other_disk = false;
        for (KeyedEntry* other = leader + 1; other != last; ++other) {
            if (other->key_hash == hash && KeyOf(ParseEntry(read_line(*other, buffer))) == leader_key) {
                other->key_hash = mark;
                other_disk = other_disk || OtherDisk(*other, *leader);
            }
        }
        for (KeyedEntry* member = leader; !other_disk && member != last; ++member) {
            if (member->key_hash == mark)
                member->key_hash = Dropped;
        }
    }
}

bool ByKeyThenPosition(const KeyedEntry& a, const KeyedEntry& b)
{
    return a.key_hash != b.key_hash ? a.key_hash < b.key_hash : a.position < b.position;
}

} // namespace

void BeginCatalogue(DuplicatesSink& sink, std::string_view name, std::uint64_t entries)
{
    std::vector<KeyedEntry>& held = sink.entries;
    // One catalogue gets room for exactly its entries; each further one
    // grows the room by half at least, so that many stay linear. The count
    // of a 32-bit target's catalogue may pass what its memory could hold.
    std::size_t needed =
        held.size() + static_cast<std::size_t>(std::min<std::uint64_t>(entries, held.max_size() - held.size()));
    if (needed > held.capacity())
        held.reserve(std::max(needed, held.capacity() + held.capacity() / 2));
    std::uint64_t first_position = held.empty() ? 0 : held.back().position + 1;
    sink.catalogues.push_back({.name = name, .first_position = first_position, .first_entry = held.size()});
}

void DropCatalogue(DuplicatesSink& sink) { sink.entries.resize(sink.catalogues.back().first_entry); }

void TakeEntry(DuplicatesSink& sink, const MatchedEntry& entry)
{
    sink.entries.push_back({.key_hash = HashOf(KeyOf(entry.fields), sink.hash_key) & ~Placed,
        .position = sink.catalogues.back().first_position + entry.offset,
        .number = entry.number,
        .catalogue = static_cast<std::uint32_t>(sink.catalogues.size() - 1),
        .disk = static_cast<std::uint16_t>(entry.fields.disk),
        .run_date = PackedDate(entry.run_date)});
}

std::size_t FinishDuplicates(DuplicatesSink& sink, const LineReader& read_line, Output& output, const Printer& printer)
{
    std::vector<KeyedEntry>& entries = sink.entries;
    EntryLineReader read_entry_line = [&](const KeyedEntry& entry, std::string& buffer) {
        const DuplicatesSink::Catalogue& catalogue = sink.catalogues[entry.catalogue];
        return read_line(entry.catalogue, entry.position - catalogue.first_position, buffer);
    };
    std::sort(entries.begin(), entries.end(), ByKeyThenPosition);
    // Buckets of one hash: only those on two disks can hold a group. Each
    // is then known by its first entry's position instead of its hash, so
    // that the buckets are sorted out in catalogue order and the lines read
    // back lie near the ones read before.
    for (std::size_t start = 0; start < entries.size();) {
        std::size_t end = start + 1;
        while (end < entries.size() && entries[end].key_hash == entries[start].key_hash)
            ++end;
        bool candidates = OnTwoDisks(&entries[start], &entries[start] + (end - start));
        std::uint64_t first_position = entries[start].position;
        for (std::size_t i = start; i < end; ++i)
            entries[i].key_hash = candidates ? first_position : Dropped;
        start = end;
    }
    std::erase_if(entries, [](const KeyedEntry& entry) { return entry.key_hash == Dropped; });
    std::sort(entries.begin(), entries.end(), ByKeyThenPosition);
    std::string leader_buffer, buffer;
    for (std::size_t start = 0; start < entries.size();) {
        std::size_t end = start + 1;
        while (end < entries.size() && entries[end].key_hash == entries[start].key_hash)
            ++end;
        SortOutBucket(&entries[start], &entries[start] + (end - start), read_entry_line, leader_buffer, buffer);
        start = end;
    }
    std::erase_if(entries, [](const KeyedEntry& entry) { return entry.key_hash == Dropped; });
    std::sort(entries.begin(), entries.end(), ByKeyThenPosition);
    std::size_t group = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0)
            printer.entry_header(output, true);
        if (i == 0 || entries[i].key_hash != entries[i - 1].key_hash) {
            if (group++ > 0)
                printer.group_break(output);
        }
        EntryFields fields = ParseEntry(read_entry_line(entries[i], buffer));
        printer.entry(output,
            {.catalogue = sink.catalogues[entries[i].catalogue].name,
                .fields = fields,
                .line = entries[i].number,
                .run_date = UnpackedDate(entries[i].run_date),
                .group = group});
        FlushWhenFull(output);
    }
    return entries.size();
}
