// The call sites that check the pending error code. The fatal message shows
// the site after the failed operation ("Runtime error 002 at 003D:0021."), so
// a maintainer can tell where the run stopped.
#pragma once

#include <cstdint>

namespace mirvel {

enum CheckSite : std::uint16_t {
    SiteUsageText = 0x0001,
    SitePrompt = 0x0010,
    SiteDiskNumber = 0x0011,
    SiteCatalogueOpen = 0x0012,
    SiteCatalogueCreate = 0x0013,
    SiteEchoLine = 0x0014,
    SiteClosingLine = 0x0015,
    SiteCatalogueClose = 0x0016,
    SiteSearchFirst = 0x0017, // opening the source directory, its first block
    SiteSearchNext = 0x0018,  // the listing's later blocks
    SiteCatalogueLock = 0x0019,
    SiteSourceOpen = 0x0020,
    SiteSourceFirstLine = 0x0021,
    SiteSourceSecondLine = 0x0022,
    SiteSourceClose = 0x0023,
    // One site for each piece of an entry line: the piece's number is added.
    SiteEntryPiece = 0x0030,
};

} // namespace mirvel
