#include "driver/run_settings.h"

#include "driver/check_sites.h"
#include "io/console.h"
#include "io/error_code.h"
#include "text/text_helpers.h"

RunSettings ReadRunSettings(std::span<const char* const> parameters)
{
    RunSettings settings;
    for (const char* parameter : parameters) {
        Text text = parameter;
        Text upper = UpperText(text);
        // The option letter is matched in either case, the value is taken as typed.
        if (FindText("/S", upper) == 1)
            settings.SourcePath = SubText(text, 3, static_cast<int>(text.size()));
        if (FindText("/D", upper) == 1)
            settings.CatalogPath = SubText(text, 3, static_cast<int>(text.size()));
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
