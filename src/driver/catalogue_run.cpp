#include "driver/catalogue_run.h"

#include <cstdint>

#include "driver/catalogue_entry.h"
#include "driver/check_sites.h"
#include "io/console.h"
#include "io/error_code.h"
#include "io/platform_services.h"

namespace {

// The run state, held for the whole run.
TextFile catalogue;
DirectorySearch search;
DirectoryEntry entry;

std::uint16_t AskDiskNumber()
{
    ShowLine("");
    CheckIo(SitePrompt);
    ShowText("Nummer der Diskette ?  ");
    CheckIo(SitePrompt);
    // Only the low 16 bits are kept, so "-1" is disk 65535.
    auto disk_number = static_cast<std::uint16_t>(ReadNumber());
    CheckIo(SiteDiskNumber);
    return disk_number;
}

void OpenCatalogue(const RunSettings& settings)
{
    AssignFile(catalogue, settings.CatalogPath);
    SetFileAttributes(settings.CatalogPath, AttributeArchive);
    OpenForAppend(catalogue);
    std::uint16_t code = TakeErrorCode();
    if (code == 0)
        return;
    // Only a catalogue that is not there is created; any other failure must
    // not cost the user an existing catalogue.
    if (FileExists(settings.CatalogPath))
        FatalError(code, OperationOpen, SiteCatalogueOpen);
    CreateEmpty(catalogue);
    CheckIo(SiteCatalogueCreate);
}

bool IsEligible(const DirectoryEntry& found, const RunSettings& settings)
{
    return found.FullName != settings.CatalogPath && FindText(".EXE", found.FullName) == 0;
}

void WalkSourceDirectory(const RunSettings& settings, std::uint16_t disk_number)
{
    bool found = FindFirst(search, Join(settings.SourcePath, "\\*.*"), entry);
    for (; found; found = FindNext(search, entry)) {
        if (!IsEligible(entry, settings))
            continue;
        ShowLine(entry.Name);
        CheckIo(SiteEchoLine);
        WriteCatalogueEntry(settings.SourcePath, disk_number, entry, catalogue);
    }
}

void WriteClosingLine()
{
    WriteText(catalogue, "----- ");
    WriteText(catalogue, DateStamp());
    WriteText(catalogue, " -----");
    WriteLine(catalogue);
    CheckIo(SiteClosingLine);
}

} // namespace

void RunCatalogue(const RunSettings& settings)
{
    std::uint16_t disk_number = AskDiskNumber();
    OpenCatalogue(settings);
    WalkSourceDirectory(settings, disk_number);
    WriteClosingLine();
    CloseFile(catalogue);
    CheckIo(SiteCatalogueClose);
    SetFileAttributes(settings.CatalogPath, AttributeReadOnly);
}
