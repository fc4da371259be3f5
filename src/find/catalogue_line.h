// One line of a catalogue: an entry, a closing line, or something else (a
// hand edit, a line from another program, garbage), and an entry's fields
// by meaning rather than by column.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/calendar_date.h"

enum class LineKind : std::uint8_t { Entry, Closing, Other };
enum class EntryKind : std::uint8_t { Mail, Jas, Cluster };

std::string_view EntryKindName(EntryKind kind); // "mail", "jas", "cluster"

// The fields of an entry, as views into its line (code page 437 bytes).
struct EntryFields {
    unsigned disk = 0;
    EntryKind kind = EntryKind::Mail;
    std::string_view name;    // the 12-character column, trailing blanks dropped
    std::string_view from;    // sender
    std::string_view to;      // addressee
    std::string_view route;   // the mailbox after "@" (mail only)
    std::string_view date;    // as written, dd.mm.yy
    std::string_view info;    // a mail header's extra piece (columns 53-59)
    std::string_view subject; // the free text
};

// Only the shape of the line's start: cheap enough for every line.
LineKind ClassifyCatalogueLine(std::string_view line);

// The disk number of a line that ClassifyCatalogueLine calls an entry.
unsigned EntryDisk(std::string_view line);

// Splits an entry line. Where a short source line moved the free text left,
// what can be read is read; an entry that cannot be split keeps its disk,
// name and the rest as its subject.
EntryFields ParseEntry(std::string_view line);

// The date of a closing line ("----- Do 05.08.93 -----").
CalendarDate ClosingLineDate(std::string_view line);
