#include "find/parallel/parallel_entries.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fmt/format.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "find/parallel/block_scan.h"
#include "find/read/find_failure.h"

namespace mirvel {

namespace {

// Each block is read into a core's cache and scanned there.
constexpr std::uint64_t BlockSize = 1 << 18;
// Read past a block's end for the line that runs on over it: lines of
// entries end well within this.
constexpr std::size_t ReadOn = 1 << 12;
// Measured: on 10 MB the threads cost about what they save, on 16 MB they
// take a quarter off.
constexpr std::uint64_t SmallestParallelText = 16 << 20;
constexpr unsigned MostThreads = 8;
constexpr unsigned MostThreadsAsked = 64;

// A number from 1 to most, or 0.
std::uint64_t NumberFrom(const char* text, std::uint64_t most)
{
    if (text == nullptr || *text == '\0')
        return 0;
    std::uint64_t number = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9')
            return 0;
        number = number * 10 + static_cast<std::uint64_t>(*at - '0');
        if (number > most)
            return 0;
    }
    return number;
}

struct Plan {
    std::uint64_t block_size = BlockSize;
    std::uint64_t smallest_text = SmallestParallelText;
    std::size_t read_on = ReadOn;
};

// The tests make blocks small, so that small catalogues are read in many.
Plan PlanBlocks()
{
    Plan plan;
    if (std::uint64_t block = NumberFrom(std::getenv("MIRVEL_TEST_PARALLEL_BLOCK"), BlockSize); block > 0) {
        plan.block_size = block;
        plan.smallest_text = 0;
        plan.read_on = static_cast<std::size_t>(std::min<std::uint64_t>(block, ReadOn));
    }
    return plan;
}

// The blocks scanned and waiting to be shown, at most window at once, so
// that memory stays bounded however much matches.
struct Blocks {
    const CatalogueReader& reader;
    std::uint64_t block_size = 0;
    std::size_t count = 0;
    std::size_t window = 0;
    std::mutex mutex = {};
    std::condition_variable scanned = {};   // a block is ready to be shown
    std::condition_variable made_room = {}; // a block was shown, or the pass stops
    std::size_t next = 0;                   // the next block to be scanned
    std::size_t shown = 0;                  // the blocks shown so far
    bool stopping = false;
    std::vector<BlockAnswer> answers = {}; // block i in answers[i % window]
    std::vector<bool> ready = {};
};

BlockSpan SpanOf(const Blocks& blocks, std::size_t index)
{
    const std::uint64_t begin = blocks.reader.start + index * blocks.block_size;
    return {.begin = begin, .end = std::min(blocks.reader.end, begin + blocks.block_size)};
}

void ScanBlocks(Blocks& blocks, BlockScratch& scratch)
{
    BlockAnswer answer;
    ReserveBlockAnswer(answer, blocks.block_size);
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(blocks.mutex);
            blocks.made_room.wait(lock, [&] {
                return blocks.stopping || blocks.next >= blocks.count || blocks.next < blocks.shown + blocks.window;
            });
            if (blocks.stopping || blocks.next >= blocks.count)
                return;
            index = blocks.next++;
        }
        ScanCatalogueBlock(blocks.reader, SpanOf(blocks, index), scratch, answer);
        {
            std::lock_guard lock(blocks.mutex);
            std::swap(blocks.answers[index % blocks.window], answer);
            blocks.ready[index % blocks.window] = true;
        }
        blocks.scanned.notify_one();
    }
}

// The threads, stopped and joined however the pass ends.
struct Scanners {
    Blocks& blocks;
    std::vector<std::thread> threads = {};
    ~Scanners()
    {
        {
            std::lock_guard lock(blocks.mutex);
            blocks.stopping = true;
        }
        blocks.made_room.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }
};

// False once take has had enough.
bool TakeBlock(
    const BlockAnswer& answer, std::uint64_t lines_before, const Visitor<MatchedEntry>& take, OtherLines& others)
{
    for (const FoundEntry& found : answer.found) {
        std::string_view line = std::string_view(answer.lines).substr(found.at, found.size);
        EntryFields fields = ParseEntry(line);
        if (!take({.line = line,
                .fields = fields,
                .number = lines_before + found.number,
                .offset = found.offset,
                .run_date = CalendarDate {}}))
            return false;
    }
    if (answer.others.count > 0) {
        if (others.count == 0)
            others.first = lines_before + answer.others.first;
        others.count += answer.others.count;
    }
    return true;
}

} // namespace

unsigned FindThreads()
{
    if (std::uint64_t asked = NumberFrom(std::getenv("MIRVEL_FIND_THREADS"), MostThreadsAsked); asked > 0)
        return static_cast<unsigned>(asked);
    return std::clamp(std::thread::hardware_concurrency(), 1u, MostThreads);
}

bool ReadEntriesInParallel(
    const CatalogueReader& reader, const Query& query, const Visitor<MatchedEntry>& take, OtherLines& others)
{
    if (!reader.regular || RequiredLiteral(query).empty())
        return false;
    const unsigned threads = FindThreads();
    const Plan plan = PlanBlocks();
    const std::uint64_t text = reader.end - std::min(reader.start, reader.end);
    if (threads < 2 || text == 0 || text < plan.smallest_text)
        return false;
    Blocks blocks {.reader = reader, .block_size = plan.block_size};
    blocks.count = static_cast<std::size_t>((text + plan.block_size - 1) / plan.block_size);
    const std::size_t workers = std::min<std::size_t>(threads, blocks.count);
    blocks.window = workers;
    blocks.answers.resize(blocks.window);
    for (BlockAnswer& answer : blocks.answers)
        ReserveBlockAnswer(answer, plan.block_size);
    blocks.ready.assign(blocks.window, false);
    std::vector<BlockScratch> scratches;
    scratches.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
        scratches.push_back(MakeBlockScratch(query, plan.read_on));
    Scanners scanners {.blocks = blocks};
    try {
        for (BlockScratch& scratch : scratches)
            scanners.threads.emplace_back([&blocks, &scratch] { ScanBlocks(blocks, scratch); });
    } catch (const std::system_error&) {
        // No thread to spare: one core reads it all.
        if (scanners.threads.empty())
            return false;
    }
    std::uint64_t lines_before = 0;
    BlockAnswer answer;
    ReserveBlockAnswer(answer, plan.block_size);
    for (std::size_t index = 0; index < blocks.count; ++index) {
        {
            std::unique_lock lock(blocks.mutex);
            const std::size_t slot = index % blocks.window;
            blocks.scanned.wait(lock, [&] { return blocks.ready[slot]; });
            std::swap(answer, blocks.answers[slot]);
            blocks.ready[slot] = false;
            blocks.shown = index + 1;
        }
        blocks.made_room.notify_one();
        if (!TakeBlock(answer, lines_before, take, others))
            break; // the workers stop where the blocks are let go
        lines_before += answer.line_count;
        if (answer.failure)
            std::rethrow_exception(answer.failure);
        // Said as of a mapped window whose file is cut short under it.
        if (answer.cut_short)
            StopFind(fmt::format("{}: cut short while it was read", reader.name));
    }
    return true;
}

} // namespace mirvel
