// mirvel: catalogues the packet-radio texts of one diskette or directory.
#include <span>

#include "driver/catalogue_run.h"
#include "driver/run_settings.h"
#include "io/console.h"

namespace mirvel {

int Main(int argc, char** argv)
{
    // Leaves out the program name, so argc 3 gives two parameters; argc 0 gives none, where -1
    // cast to size_t would be huge.
    std::span<const char* const> parameters(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    StartConsole();
    if (HelpRequested(parameters)) {
        ShowHelp();
        return 0;
    }
    if (VersionRequested(parameters)) {
        ShowVersion();
        return 0;
    }
    // Help, then version, have already returned without reading settings; a usage request is
    // answered only after this.
    RunSettings settings = ReadRunSettings(parameters);
    if (UsageRequested(parameters)) {
        ShowUsage();
        return 0;
    }
    RunCatalogue(settings);
    return 0;
}

} // namespace mirvel

int main(int argc, char** argv) { return mirvel::Main(argc, argv); }
