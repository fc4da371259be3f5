#include "driver/run_settings.h"

#include "driver/check_sites.h"
#include "io/console.h"
#include "io/fatal_stop.h"
#include "text/text_helpers.h"

RunSettings ReadRunSettings(std::span<const char* const> parameters)
{
    RunSettings settings;
    for (const char* parameter : parameters) {
        // The option is matched on the parameter's text; the value comes from
        // the whole parameter, so a long path is never cut.
        std::string_view whole = parameter;
        Text upper = UpperText(whole);
        if (FindText("/S", upper) == 1)
            settings.SourcePath = PathText(Slice(whole, 2, whole.size()));
        if (FindText("/D", upper) == 1)
            settings.CatalogPath = PathText(Slice(whole, 2, whole.size()));
    }
    if (settings.SourcePath.empty())
        settings.SourcePath = DefaultSourcePath;
    if (settings.CatalogPath.empty())
        settings.CatalogPath = DefaultCatalogPath;
    return settings;
}

bool UsageRequested(std::span<const char* const> parameters)
{
    return FindText("?", JoinedParameters(parameters)) != 0;
}

void ShowUsage()
{
    ShowLine("");
    CheckIo(SiteUsageText);
    ShowLine("usage: MIRVEL /Ssource_path /Ddest_file");
    CheckIo(SiteUsageText);
    ShowLine("");
    CheckIo(SiteUsageText);
}
