#include "find/line_scanner.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

#include "find/caseless_search.h"
#include "text/ascii.h"

namespace {

// Small enough to stay in the processor's cache between the copy from the
// kernel and the scan, large enough that reads are few.
constexpr std::size_t ReadSize = 1 << 18;

struct Scanner {
    const LineVisitor& visit;
    std::optional<CaselessSearch> search;
    std::size_t number = 0;

    // Visits the whole lines of block; the last one only when final.
    // Returns how many bytes were used.
    std::size_t Block(std::string_view block, bool final)
    {
        std::size_t next_match = search ? FindCaseless(*search, block, 0) : 0;
        std::size_t start = 0;
        while (start < block.size()) {
            const void* found = std::memchr(block.data() + start, '\n', block.size() - start);
            std::size_t end = found != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(found) - block.data())
                : block.size();
            if (found == nullptr && !final)
                break;
            std::string_view line = block.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            bool may_match = !search || (next_match != std::string_view::npos && next_match < end);
            if (search && next_match != std::string_view::npos && next_match < end)
                next_match = FindCaseless(*search, block, end);
            start = found != nullptr ? end + 1 : end;
            if (found == nullptr) {
                // DOS text ends at a final Ctrl-Z.
                while (!line.empty() && line.back() == CtrlZ)
                    line.remove_suffix(1);
                if (line.empty())
                    break;
            }
            visit(line, ++number, may_match);
        }
        return start;
    }
};

} // namespace

void ScanLines(std::string_view bytes, std::string_view literal, const LineVisitor& visit)
{
    Scanner scanner {visit, {}, 0};
    if (!literal.empty())
        scanner.search = MakeCaselessSearch(literal);
    scanner.Block(bytes, true);
}

bool ScanLines(int handle, std::string_view literal, const LineVisitor& visit)
{
    Scanner scanner {visit, {}, 0};
    if (!literal.empty())
        scanner.search = MakeCaselessSearch(literal);
    // Whole lines are handed on; a line longer than a read grows the buffer.
    std::vector<char> buffer(ReadSize);
    std::size_t held = 0;
    for (;;) {
        if (buffer.size() - held < ReadSize / 2)
            buffer.resize(buffer.size() * 2);
        ssize_t count = read(handle, buffer.data() + held, buffer.size() - held);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        held += static_cast<std::size_t>(count);
        bool final = count == 0;
        std::size_t used = scanner.Block(std::string_view(buffer.data(), held), final);
        if (final)
            return true;
        std::memmove(buffer.data(), buffer.data() + used, held - used);
        held -= used;
    }
}
