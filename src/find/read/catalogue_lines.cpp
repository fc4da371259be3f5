/*
 * Moves the catalogue asked for to the end of a use-ordered list, lets the front one go when the
 * list is too long, then reads the line.
 */
#include "find/read/catalogue_lines.h"

#include <algorithm>

namespace mirvel {

namespace {

constexpr std::size_t CataloguesHoldingLines = 8;

} // namespace

std::string_view LineBack(CatalogueLines& lines, std::size_t catalogue, std::uint64_t offset, std::string& buffer)
{
    std::vector<std::size_t>& holding = lines.holding;
    if (holding.empty() || holding.back() != catalogue) {
        std::erase(holding, catalogue);
        holding.push_back(catalogue);
        // A ninth entry pushes out the front one, never the catalogue just added at the back, and
        // before ReopenCatalogue opens another file.
        if (holding.size() > CataloguesHoldingLines) {
            CatalogueReader& least_lately = lines.readers[holding.front()];
            LetHeldLinesGo(least_lately);
            if (least_lately.owns_handle)
                CloseCatalogue(least_lately);
            holding.erase(holding.begin());
        }
    }
    CatalogueReader& reader = lines.readers[catalogue];
    ReopenCatalogue(reader);
    return LineAt(reader, offset, buffer);
}

} // namespace mirvel
