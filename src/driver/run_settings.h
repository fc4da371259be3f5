// The command line: the directory to catalogue and the catalogue to extend.
#pragma once

#include <span>
#include <string_view>

#include "text/path_text.h"

struct RunSettings {
    PathText SourcePath; // drive or directory whose files are catalogued
    PathText CatalogPath;
};

inline constexpr std::string_view DefaultSourcePath = "a:";
inline constexpr std::string_view DefaultCatalogPath = "d:\\afu";

// Reads "/S<path>" and "/D<path>" (the option letter in either case; a later
// one replaces an earlier one) and fills in the defaults for what is still
// empty. Every other parameter is ignored. A value is taken whole, however
// long: one that does not fit its path text is marked too long, never cut.
RunSettings ReadRunSettings(std::span<const char* const> parameters);

// True when "?" occurs anywhere in the joined parameters.
bool UsageRequested(std::span<const char* const> parameters);

// Shows the usage text on the screen.
void ShowUsage();
