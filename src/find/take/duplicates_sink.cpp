#include "find/take/duplicates_sink.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

#include "find/read/catalogue_line.h"
#include "find/read/find_failure.h"

namespace mirvel {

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

bool OnTwoDisks(KeyedEntryIterator first, KeyedEntryIterator last)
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

[[noreturn]] void StopChangedCatalogue(const DuplicatesSink& sink, const KeyedEntry& entry)
{
    StopFind(fmt::format("{}: changed while it was read", sink.catalogues[entry.catalogue].name));
}

// The fields of an entry read back from its catalogue, which must have the
// key it had: the line must still be an entry of its disk, and its key
// have the hash taken.
EntryFields FieldsReadBack(DuplicatesSink& sink, const KeyedEntry& entry, std::uint64_t hash, std::string& buffer)
{
    const DuplicatesSink::Catalogue& catalogue = sink.catalogues[entry.catalogue];
    std::string_view line = LineBack(sink.lines, entry.catalogue, entry.position - catalogue.first_position, buffer);
    if (ClassifyCatalogueLine(line) != LineKind::Entry || EntryDisk(line) != entry.disk)
        StopChangedCatalogue(sink, entry);
    EntryFields fields = ParseEntry(line);
    if (HashOf(KeyOf(fields), sink.hash_key) != hash)
        StopChangedCatalogue(sink, entry);
    return fields;
}

Key KeyReadBack(DuplicatesSink& sink, const KeyedEntry& entry, std::uint64_t hash, std::string& buffer)
{
    return KeyOf(FieldsReadBack(sink, entry, hash, buffer));
}

// One bucket of equal hashes, in catalogue order, its first entry holding
// the hash: split by the keys themselves (a hash may be shared by
// different keys), and each group of entries on two disks or more marked
// with its first entry's position, which holds the hash in turn.
void SortOutBucket(KeyedEntryIterator first, KeyedEntryIterator last, DuplicatesSink& sink, std::string& leader_buffer,
    std::string& buffer)
{
    const std::uint64_t hash = first->order.key_hash;
    for (KeyedEntryIterator member = first; member != last; ++member) {
        member->order.group = Ungrouped;
        member->holds_hash = 0;
    }
    for (KeyedEntryIterator leader = first; leader != last; ++leader) {
        if (leader->order.group != Ungrouped)
            continue;
        Key leader_key = KeyReadBack(sink, *leader, hash, leader_buffer);
        const std::uint64_t group = leader->position;
        leader->order.group = group;
        bool other_disk = false;
        for (KeyedEntryIterator other = leader + 1; other != last; ++other) {
            if (other->order.group == Ungrouped && KeyReadBack(sink, *other, hash, buffer) == leader_key) {
                other->order.group = group;
                other_disk = other_disk || OtherDisk(*other, *leader);
            }
        }
        for (KeyedEntryIterator member = leader; !other_disk && member != last; ++member) {
            if (member->order.group == group)
                member->order.group = Dropped;
        }
        if (other_disk) {
            leader->order.key_hash = hash;
            leader->holds_hash = 1;
        }
    }
}

// The bucket or group of an entry: its own position where it is the first
// and holds the hash instead.
std::uint64_t BucketOf(const KeyedEntry& entry) { return entry.holds_hash ? entry.position : entry.order.bucket; }
std::uint64_t GroupOf(const KeyedEntry& entry) { return entry.holds_hash ? entry.position : entry.order.group; }

bool ByHashThenPosition(const KeyedEntry& a, const KeyedEntry& b)
{
    return a.order.key_hash != b.order.key_hash ? a.order.key_hash < b.order.key_hash : a.position < b.position;
}

bool ByBucketThenPosition(const KeyedEntry& a, const KeyedEntry& b)
{
    return BucketOf(a) != BucketOf(b) ? BucketOf(a) < BucketOf(b) : a.position < b.position;
}

bool ByGroupThenPosition(const KeyedEntry& a, const KeyedEntry& b)
{
    return GroupOf(a) != GroupOf(b) ? GroupOf(a) < GroupOf(b) : a.position < b.position;
}

// Where the run of entries from start on that share one value of an order ends.
template <typename Value>
std::size_t EndOfSame(KeyedEntries& entries, std::size_t start, Value value)
{
    std::size_t end = start + 1;
    while (end < entries.size && value(At(entries, end)) == value(At(entries, start)))
        ++end;
    return end;
}

// Lets the entries whose order is Dropped go, the others kept in order.
template <typename Order>
void RemoveDropped(KeyedEntries& entries, Order order)
{
    KeyedEntryIterator kept =
        std::remove_if(Begin(entries), End(entries), [&](const KeyedEntry& entry) { return order(entry) == Dropped; });
    Truncate(entries, static_cast<std::size_t>(kept - Begin(entries)));
}

} // namespace

void BeginCatalogue(DuplicatesSink& sink, std::string_view name, const CatalogueRuns*)
{
    std::uint64_t first_position = sink.entries.size == 0 ? 0 : At(sink.entries, sink.entries.size - 1).position + 1;
    sink.catalogues.push_back({.name = name, .first_position = first_position, .first_entry = sink.entries.size});
}

void TakeEntry(DuplicatesSink& sink, const MatchedEntry& entry)
{
    Append(sink.entries,
        {.order = {.key_hash = HashOf(KeyOf(entry.fields), sink.hash_key)},
            .position = sink.catalogues.back().first_position + entry.offset,
            .number = entry.number,
            .catalogue = static_cast<std::uint32_t>(sink.catalogues.size() - 1) & 0x7FFF'FFFFu,
            .holds_hash = 0,
            .disk = static_cast<std::uint16_t>(entry.fields.disk),
            .run_date = PackedDate(entry.run_date)});
}

void DropCatalogue(DuplicatesSink& sink) { Truncate(sink.entries, sink.catalogues.back().first_entry); }

std::size_t FinishSink(DuplicatesSink& sink)
{
    KeyedEntries& entries = sink.entries;
    std::sort(Begin(entries), End(entries),
        [](const KeyedEntry& a, const KeyedEntry& b) { return ByHashThenPosition(a, b); });
    // Buckets of one hash: only those on two disks can hold a group. Each
    // is then known by its first entry's position instead of its hash, so
    // that the buckets are sorted out in catalogue order and the lines read
    // back lie near the ones read before; that first entry keeps the hash.
    for (std::size_t start = 0; start < entries.size;) {
        std::size_t end = EndOfSame(entries, start, [](const KeyedEntry& entry) { return entry.order.key_hash; });
        KeyedEntryIterator first = Begin(entries) + static_cast<std::ptrdiff_t>(start);
        bool candidates = OnTwoDisks(first, first + static_cast<std::ptrdiff_t>(end - start));
        std::uint64_t first_position = first->position;
        first->holds_hash = candidates ? 1 : 0;
        for (std::size_t i = start + (candidates ? 1 : 0); i < end; ++i)
            At(entries, i).order.bucket = candidates ? first_position : Dropped;
        start = end;
    }
    RemoveDropped(entries, [](const KeyedEntry& entry) { return entry.holds_hash ? 0 : entry.order.bucket; });
    std::sort(Begin(entries), End(entries),
        [](const KeyedEntry& a, const KeyedEntry& b) { return ByBucketThenPosition(a, b); });
    std::string leader_buffer, buffer;
    for (std::size_t start = 0; start < entries.size;) {
        std::size_t end = EndOfSame(entries, start, BucketOf);
        KeyedEntryIterator first = Begin(entries) + static_cast<std::ptrdiff_t>(start);
        SortOutBucket(first, first + static_cast<std::ptrdiff_t>(end - start), sink, leader_buffer, buffer);
        start = end;
    }
    RemoveDropped(entries, [](const KeyedEntry& entry) { return entry.holds_hash ? 0 : entry.order.group; });
    std::sort(Begin(entries), End(entries),
        [](const KeyedEntry& a, const KeyedEntry& b) { return ByGroupThenPosition(a, b); });
    std::size_t group = 0;
    std::uint64_t group_hash = 0;
    for (std::size_t i = 0; i < entries.size; ++i) {
        const KeyedEntry& entry = At(entries, i);
        if (i == 0)
            sink.printer.entry_header(sink.output, true);
        if (entry.holds_hash) {
            group_hash = entry.order.key_hash;
            if (group++ > 0)
                sink.printer.group_break(sink.output);
        }
        EntryFields fields = FieldsReadBack(sink, entry, group_hash, buffer);
        PrintEntry(sink.printer, sink.output,
            {.catalogue = sink.catalogues[entry.catalogue].name,
                .fields = fields,
                .line = entry.number,
                .run_date = UnpackedDate(entry.run_date),
                .group = group});
        FlushWhenFull(sink.output);
    }
    return entries.size;
}

} // namespace mirvel
