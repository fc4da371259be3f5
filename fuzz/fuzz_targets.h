// The fuzz targets, shared by the libFuzzer binaries and by the ordinary
// tests that replay the seed corpus and every crash ever found.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvel {

// Each checks its piece against a plain reference and aborts on a mismatch.
void FuzzReadLine(const std::uint8_t* data, std::size_t size);
void FuzzReadNumber(const std::uint8_t* data, std::size_t size);
void FuzzClassifyHeaderLine(const std::uint8_t* data, std::size_t size);
void FuzzCatalogueEntry(const std::uint8_t* data, std::size_t size);
void FuzzCatalogueLine(const std::uint8_t* data, std::size_t size);
void FuzzCaselessSearch(const std::uint8_t* data, std::size_t size);
void FuzzWildcards(const std::uint8_t* data, std::size_t size);
void FuzzFatImage(const std::uint8_t* data, std::size_t size);

} // namespace mirvel
