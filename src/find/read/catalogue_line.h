// One line of a catalogue: an entry, a closing line, or something else (a
// hand edit, a line from another program, garbage), and an entry's fields
// by meaning rather than by column.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/calendar_date.h"

namespace mirvel {

enum class LineKind : std::uint8_t { Entry, Closing, Other };
enum class EntryKind : std::uint8_t { Mail, Jas, Cluster };

std::string_view EntryKindName(EntryKind kind); // "mail", "jas", "cluster"

// The fields of an entry, as views into its line (code page 437 bytes).
// A field the kind does not have stays empty and never matches.
struct EntryFields {
    unsigned disk = 0;
    EntryKind kind = EntryKind::Mail;
    std::string_view name;    // the 12-character column, trailing blanks dropped
    std::string_view from;    // sender (mail, jas)
    std::string_view to;      // addressee (mail, jas)
    std::string_view route;   // the mailbox after "@" (mail)
    std::string_view date;    // as written, dd.mm.yy (mail, jas)
    CalendarDate day;         // the date, when that day exists
    std::string_view info;    // a mail header's extra piece (columns 53-59)
    std::string_view subject; // the free text
    // Where --subject looks: the subject, and for mail everything from
    // column 53 on where the date stands in its place with a blank after
    // it, else from column 37 on, since a short header moves the subject
    // left.
    std::string_view subject_area;
};

// A quicker test for the commonest line, a few bytes at its start: true
// only for an entry with a four-digit disk number, which
// ClassifyCatalogueLine calls an entry too. Other lines need it.
inline constexpr std::size_t EntryDiskEnd = 4, EntryNameEnd = 17; // the blanks after the disk and the name
inline bool BeginsLikeEntry(std::string_view line)
{
    if (line.size() < EntryNameEnd + 1)
        return false;
    std::uint32_t digits;
    std::memcpy(&digits, line.data(), sizeof digits);
    // Each of the four bytes 0x30 to 0x39: high half 3, and still 3 with 6 added.
    constexpr std::uint32_t Highs = 0xF0F0F0F0, Threes = 0x30303030, Sixes = 0x06060606;
    return (digits & Highs) == Threes && ((digits + Sixes) & Highs) == Threes && line[EntryDiskEnd] == ' ' &&
        line[EntryNameEnd] == ' ';
}

// Only the shape of the line's start: cheap enough for every line. The
// commonest, an entry with a four-digit disk number, is settled inline.
LineKind ClassifyUncommonLine(std::string_view line);
inline LineKind ClassifyCatalogueLine(std::string_view line)
{
    return BeginsLikeEntry(line) ? LineKind::Entry : ClassifyUncommonLine(line);
}

// The number that a line's leading digits spell.
unsigned DiskNumberOf(std::string_view line);

// The disk number of a line that ClassifyCatalogueLine calls an entry.
inline unsigned EntryDisk(std::string_view line)
{
    if (!BeginsLikeEntry(line))
        return DiskNumberOf(line);
    const auto digit = [&](std::size_t at) { return static_cast<unsigned>(line[at] - '0'); };
    return digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
}

// Splits an entry line. An entry that fits no layout keeps its disk and
// name, kind mail, and everything from column 19 on as its subject.
EntryFields ParseEntry(std::string_view line);

// The date of a closing line ("----- Do 05.08.93 -----"); none when that
// day does not exist.
CalendarDate ClosingLineDate(std::string_view line);

} // namespace mirvel
