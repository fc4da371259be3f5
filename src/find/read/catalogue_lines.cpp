#include "find/read/catalogue_lines.h"

#include <algorithm>

namespace {

constexpr std::size_t CataloguesHoldingLines = 8;

} // namespace

std::string_view LineBack(CatalogueLines& lines, std::size_t catalogue, std::uint64_t offset, std::string& buffer)
{
    std::vector<std::size_t>& holding = lines.holding;
    if (holding.empty() || holding.back() != catalogue) {
        std::erase(holding, catalogue);
        holding.push_back(catalogue);
        if (holding.size() > CataloguesHoldingLines) {
            LetHeldLinesGo(lines.readers[holding.front()]);
            holding.erase(holding.begin());
        }
    }
    return LineAt(lines.readers[catalogue], offset, buffer);
}
