#include "find/take/duplicates_sink.h"

#include <algorithm>
#include <limits>

namespace {

// An entry in no bucket or group of two disks or more: it goes. Positions
// never come near it.
constexpr std::uint64_t Dropped = std::numeric_limits<std::uint64_t>::max();
// An entry of the bucket being sorted out that no group has taken yet.
constexpr std::uint64_t Ungrouped = Dropped - 1;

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
    for (KeyedEntry* member = first; member != last; ++member)
        member->order.group = Ungrouped;
    for (KeyedEntry* leader = first; leader != last; ++leader) {
        if (leader->order.group != Ungrouped)
            continue;
        Key leader_key = KeyOf(ParseEntry(read_line(*leader, leader_buffer)));
        const std::uint64_t group = leader->position;
        leader->order.group = group;
        bool other_disk = false;
        for (KeyedEntry* other = leader + 1; other != last; ++other) {
            if (other->order.group == Ungrouped && KeyOf(ParseEntry(read_line(*other, buffer))) == leader_key) {
                other->order.group = group;
                other_disk = other_disk || OtherDisk(*other, *leader);
            }
        }
        for (KeyedEntry* member = leader; !other_disk && member != last; ++member) {
            if (member->order.group == group)
                member->order.group = Dropped;
        }
    }
}

bool ByHashThenPosition(const KeyedEntry& a, const KeyedEntry& b)
{
    return a.order.key_hash != b.order.key_hash ? a.order.key_hash < b.order.key_hash : a.position < b.position;
}

bool ByBucketThenPosition(const KeyedEntry& a, const KeyedEntry& b)
{
    return a.order.bucket != b.order.bucket ? a.order.bucket < b.order.bucket : a.position < b.position;
}

bool ByGroupThenPosition(const KeyedEntry& a, const KeyedEntry& b)
{
    return a.order.group != b.order.group ? a.order.group < b.order.group : a.position < b.position;
}

// Where the run of entries from start on that share one value of an order ends.
template <typename Value>
std::size_t EndOfSame(const std::vector<KeyedEntry>& entries, std::size_t start, Value value)
{
    std::size_t end = start + 1;
    while (end < entries.size() && value(entries[end]) == value(entries[start]))
        ++end;
    return end;
}

} // namespace

void BeginCatalogue(DuplicatesSink& sink, std::string_view name, const CatalogueRuns* runs)
{
    std::vector<KeyedEntry>& held = sink.entries;
    // One catalogue gets room for exactly its entries; each further one
    // grows the room by half at least, so that many stay linear. The count
    // of a 32-bit target's catalogue may pass what its memory could hold.
    const std::uint64_t entries = runs != nullptr ? runs->entries : 0;
    std::size_t needed =
        held.size() + static_cast<std::size_t>(std::min<std::uint64_t>(entries, held.max_size() - held.size()));
    if (needed > held.capacity())
        held.reserve(std::max(needed, held.capacity() + held.capacity() / 2));
    std::uint64_t first_position = held.empty() ? 0 : held.back().position + 1;
    sink.catalogues.push_back({.name = name, .first_position = first_position, .first_entry = held.size()});
}

void TakeEntry(DuplicatesSink& sink, const MatchedEntry& entry)
{
    sink.entries.push_back({.order = {.key_hash = HashOf(KeyOf(entry.fields), sink.hash_key)},
        .position = sink.catalogues.back().first_position + entry.offset,
        .number = entry.number,
        .catalogue = static_cast<std::uint32_t>(sink.catalogues.size() - 1),
        .disk = static_cast<std::uint16_t>(entry.fields.disk),
        .run_date = PackedDate(entry.run_date)});
}

void EndCatalogue(DuplicatesSink&, const CatalogueRuns*) { }

void DropCatalogue(DuplicatesSink& sink) { sink.entries.resize(sink.catalogues.back().first_entry); }

std::size_t FinishSink(DuplicatesSink& sink)
{
    std::vector<KeyedEntry>& entries = sink.entries;
    EntryLineReader read_entry_line = [&](const KeyedEntry& entry, std::string& buffer) {
        const DuplicatesSink::Catalogue& catalogue = sink.catalogues[entry.catalogue];
        return sink.read_line(entry.catalogue, entry.position - catalogue.first_position, buffer);
    };
    std::sort(entries.begin(), entries.end(), ByHashThenPosition);
    // Buckets of one hash: only those on two disks can hold a group. Each
    // is then known by its first entry's position instead of its hash, so
    // that the buckets are sorted out in catalogue order and the lines read
    // back lie near the ones read before.
    for (std::size_t start = 0; start < entries.size();) {
        std::size_t end = EndOfSame(entries, start, [](const KeyedEntry& entry) { return entry.order.key_hash; });
        bool candidates = OnTwoDisks(&entries[start], &entries[start] + (end - start));
        std::uint64_t first_position = entries[start].position;
        for (std::size_t i = start; i < end; ++i)
            entries[i].order.bucket = candidates ? first_position : Dropped;
        start = end;
    }
    std::erase_if(entries, [](const KeyedEntry& entry) { return entry.order.bucket == Dropped; });
    std::sort(entries.begin(), entries.end(), ByBucketThenPosition);
    std::string leader_buffer, buffer;
    for (std::size_t start = 0; start < entries.size();) {
        std::size_t end = EndOfSame(entries, start, [](const KeyedEntry& entry) { return entry.order.bucket; });
        SortOutBucket(&entries[start], &entries[start] + (end - start), read_entry_line, leader_buffer, buffer);
        start = end;
    }
    std::erase_if(entries, [](const KeyedEntry& entry) { return entry.order.group == Dropped; });
    std::sort(entries.begin(), entries.end(), ByGroupThenPosition);
    std::size_t group = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0)
            sink.printer.entry_header(sink.output, true);
        if (i == 0 || entries[i].order.group != entries[i - 1].order.group) {
            if (group++ > 0)
                sink.printer.group_break(sink.output);
        }
        EntryFields fields = ParseEntry(read_entry_line(entries[i], buffer));
        PrintEntry(sink.printer, sink.output,
            {.catalogue = sink.catalogues[entries[i].catalogue].name,
                .fields = fields,
                .line = entries[i].number,
                .run_date = UnpackedDate(entries[i].run_date),
                .group = group});
        FlushWhenFull(sink.output);
    }
    return entries.size();
}
