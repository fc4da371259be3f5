// The command line: the directory to catalogue and the catalogue to extend.
#pragma once

#include <span>
#include <string_view>

#include "text/path_text.h"

namespace mirvel {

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

// True when "--help" or "--version" is the only parameter. Beside any other
// parameter they are ignored like every parameter that is not an option, so
// a run on the command line of the DOS days never changes its meaning.
bool HelpRequested(std::span<const char* const> parameters);
bool VersionRequested(std::span<const char* const> parameters);

// Show on the screen: the usage text; that text with a line on the options'
// defaults and the drive variables; the program's name and version.
void ShowUsage();
void ShowHelp();
void ShowVersion();

} // namespace mirvel
