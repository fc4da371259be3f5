#include "driver/catalogue_run.h"

#include <cstdint>

#include "catalogue/catalogue_layout.h"
#include "driver/catalogue_entry.h"
#include "driver/check_sites.h"
#include "io/catalogue_guard.h"
#include "io/console.h"
#include "io/diagnostics.h"
#include "io/fatal_stop.h"
#include "io/pending_error.h"
#include "io/platform_services.h"
#include "io/run_lock.h"

namespace mirvel {

namespace {

// The run state, held for the whole run.
TextFile catalogue;
RunLock catalogue_lock;
DirectorySearch search;
DirectoryEntry entry;

// Another run may create the catalogue between this run's tests; each
// attempt then finds it there and waits for that run's lock.
constexpr int CatalogueOpenAttempts = 3;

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

// Every way through the opening ends here: the lock is held on the file
// the catalogue has open before its tail is read or a byte written, and
// then writing starts (start). A run that found no file to lock, and then
// opened one that another run has just made, or made one that another run
// found first, waits here for that run.
void LockOpenedAndStart(const RunSettings& settings, void (*start)(TextFile&), CheckSite start_site)
{
    if (LockOpenedCatalogue(catalogue_lock, catalogue)) {
        CheckIo(SiteCatalogueLock);
        // The run waited for may have made the file read-only again.
        SetFileAttributes(settings.CatalogPath, AttributeArchive);
    }
    CheckIo(SiteCatalogueLock);
    start(catalogue);
    CheckIo(start_site);
}

void OpenCatalogue(const RunSettings& settings)
{
    // Before anything is locked, made writable or opened for writing.
    mirvel::RefuseDisketteAsCatalogue(settings.CatalogPath, settings.SourcePath);
    CheckIo(SiteCatalogueOpen);
    AssignFile(catalogue, settings.CatalogPath, "catalogue");
    for (int attempt = 1;; ++attempt) {
        bool last_attempt = attempt == CatalogueOpenAttempts;
        LockCatalogue(catalogue_lock, settings.CatalogPath);
        CheckIo(SiteCatalogueLock);
        SetFileAttributes(settings.CatalogPath, AttributeArchive);
        OpenForAppendUnstarted(catalogue);
        PendingError error = TakePendingError();
        if (error.code == 0) {
            LockOpenedAndStart(settings, StartAppending, SiteCatalogueOpen);
            return;
        }
        // Only a catalogue that is not there is created; any other failure
        // must not cost the user an existing catalogue.
        if (FileExists(settings.CatalogPath)) {
            if (error.code == CodeFileNotFound && !last_attempt)
                continue; // another run made it after this run's open
            FatalError(error.code, error.operation, SiteCatalogueOpen);
        }
        CreateEmptyUnstarted(catalogue);
        error = TakePendingError();
        if (error.code == CodeFileExists && FileExists(settings.CatalogPath) && !last_attempt)
            continue; // another run made it first: append to it after that run
        RestorePendingError(error);
        CheckIo(SiteCatalogueCreate);
        // A run that found the new file first holds its lock and may have
        // written to it already.
        LockOpenedAndStart(settings, StartAtEnd, SiteCatalogueCreate);
        return;
    }
}

bool IsEligible(const DirectoryEntry& found, const RunSettings& settings)
{
    return found.FullName != settings.CatalogPath.text && FindText(".EXE", found.FullName) == 0;
}

void WalkSourceDirectory(const RunSettings& settings, std::uint16_t disk_number)
{
    bool found = FindFirst(search, JoinPath(settings.SourcePath, "\\*.*"), entry);
    CheckIo(SiteSearchFirst);
    // A source that is not there is a disk with nothing on it, as for the
    // DOS search; a person watching is told, so that a typing slip shows.
    if (!found && search.Absence[0] != '\0')
        Diagnose("%s; nothing catalogued", search.Absence);
    for (; found; found = FindNext(search, entry), CheckIo(SiteSearchNext)) {
        if (!IsEligible(entry, settings))
            continue;
        ShowCp437Line(entry.Name);
        CheckIo(SiteEchoLine);
        WriteCatalogueEntry(settings.SourcePath, disk_number, entry, catalogue);
    }
}

void WriteClosingLine()
{
    WriteText(catalogue, catalogue_layout::ClosingLineStart);
    WriteText(catalogue, DateStamp());
    WriteText(catalogue, catalogue_layout::ClosingLineEnd);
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
    ReleaseLock(catalogue_lock);
}

} // namespace mirvel
