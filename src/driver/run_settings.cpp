/*
 * Turns the command line into the two paths of a run, and answers the requests for usage, help and
 * version. Parameters are read from left to right into the settings, and the defaults go in only
 * after the last one. Each screen text goes out line by line through one helper that checks every
 * write.
 */
#include "driver/run_settings.h"

#include "driver/check_sites.h"
#include "io/console.h"
#include "io/fatal_stop.h"
#include "mirvel_version.h"
#include "text/text_helpers.h"

namespace mirvel {

RunSettings ReadRunSettings(std::span<const char* const> parameters)
{
    RunSettings settings;
    for (const char* parameter : parameters) {
        // The option is matched on the parameter's text; the value comes from
        // the whole parameter, so a long path is never cut.
        std::string_view whole = parameter;
        Text upper = UpperText(whole);
        // FindText counts from 1, so 1 means the option starts the parameter: "/sB:" matches as
        // "/SB:" and gives the path "B:".
        if (FindText("/S", upper) == 1)
            settings.SourcePath = PathText(Slice(whole, 2, whole.size()));
        if (FindText("/D", upper) == 1)
            settings.CatalogPath = PathText(Slice(whole, 2, whole.size()));
    }
    // A bare "/S" leaves the path empty too, so it brings back the default even after an earlier
    // "/Sb:".
    if (settings.SourcePath.empty())
        settings.SourcePath = DefaultSourcePath;
    if (settings.CatalogPath.empty())
        settings.CatalogPath = DefaultCatalogPath;
    return settings;
}

namespace {

bool OnlyParameterIs(std::span<const char* const> parameters, std::string_view wanted)
{
    return parameters.size() == 1 && std::string_view(parameters[0]) == wanted;
}

void ShowUsageLine(std::string_view line)
{
    ShowLine(line);
    CheckIo(SiteUsageText);
}

} // namespace

bool UsageRequested(std::span<const char* const> parameters)
{
    return FindText("?", JoinedParameters(parameters)) != 0;
}

bool HelpRequested(std::span<const char* const> parameters) { return OnlyParameterIs(parameters, "--help"); }

bool VersionRequested(std::span<const char* const> parameters) { return OnlyParameterIs(parameters, "--version"); }

void ShowUsage()
{
    ShowUsageLine("");
    ShowUsageLine("usage: MIRVEL /Ssource_path /Ddest_file");
    ShowUsageLine("");
}

void ShowHelp()
{
    ShowUsageLine("");
    ShowUsageLine("usage: MIRVEL /Ssource_path /Ddest_file");
    ShowUsageLine("/S defaults to a:, /D to d:\\afu; drive X: is $MIRVEL_DRIVE_X; see man mirvel.");
    ShowUsageLine("");
}

// The two literals are joined at compile time, so MIRVEL_VERSION must be a string literal.
void ShowVersion() { ShowUsageLine("mirvel " MIRVEL_VERSION); }

} // namespace mirvel
