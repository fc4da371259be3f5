#include "driver/catalogue_entry.h"

#include "catalogue/catalogue_layout.h"
#include "classify/header_kind.h"
#include "driver/check_sites.h"
#include "io/fatal_stop.h"
#include "text/text_helpers.h"

namespace mirvel {

namespace {

namespace layout = catalogue_layout;

struct SourceLines {
    Text first;
    Text second;
};

Text ReadCheckedLine(TextFile& source, std::uint16_t site)
{
    Text line = ReadLine(source);
    CheckIo(site);
    return line;
}

SourceLines ReadSourceLines(const PathText& source_path, const DirectoryEntry& entry)
{
    TextFile source;
    AssignFoundFile(source, source_path, entry, "source file");
    OpenForReading(source);
    CheckIo(SiteSourceOpen);
    // Each line is made where it is kept, never copied there; a braced
    // list reads them in order.
    SourceLines lines {ReadCheckedLine(source, SiteSourceFirstLine), ReadCheckedLine(source, SiteSourceSecondLine)};
    CloseFile(source);
    CheckIo(SiteSourceClose);
    return lines;
}

template <std::size_t Capacity>
BoundedText<Capacity> PaddedTo(std::string_view text, std::size_t width)
{
    BoundedText<Capacity> padded = text;
    while (padded.size() < width)
        padded.append(" ");
    return padded;
}

// Each piece is its own write, checked at once. The line is never assembled
// into one text: an entry may be longer than the 255 characters a text holds.
struct EntryWriter {
    TextFile& catalogue;
    std::uint16_t piece = 0;

    void Write(std::string_view text)
    {
        WriteText(catalogue, text);
        CheckIo(static_cast<std::uint16_t>(SiteEntryPiece + ++piece));
    }

    void EndLine()
    {
        WriteLine(catalogue);
        CheckIo(static_cast<std::uint16_t>(SiteEntryPiece + ++piece));
    }
};

// The slice of a source line.
Text Piece(const Text& line, layout::SourceSlice slice) { return SubText(line, slice.first, layout::LengthOf(slice)); }

void WriteMessageHeaderPieces(EntryWriter& writer, const SourceLines& lines)
{
    const Text& l1 = lines.first;
    int at = FindText("@", l1);
    // The character just before the "@" is left out of the to-field.
    BoundedText<10> to_field =
        PaddedTo<10>(SubText(l1, 1, at - layout::MailToEndBeforeAt), layout::WidthOf(layout::MailToColumns));
    BoundedText<10> at_field =
        PaddedTo<10>(SubText(l1, at + 1, layout::MailRouteLength), layout::WidthOf(layout::MailRouteColumns));
    writer.Write(Join(to_field, " ", at_field, " "));
    writer.Write(Piece(l1, layout::MailFromSlice));
    writer.Write(Piece(l1, layout::MailDateSlice));
    writer.Write(Piece(l1, layout::MailInfoSlice));
    writer.Write(lines.second);
}

void WriteJasListingPieces(EntryWriter& writer, const SourceLines& lines)
{
    const Text& l2 = lines.second;
    writer.Write(Join(Piece(l2, layout::JasFromSlice), " "));
    writer.Write(Join(Piece(l2, layout::JasToSlice), " "));
    // The FROM column comes a second time, where a message entry has the
    // text after "de:".
    writer.Write(Piece(l2, layout::JasFromAgainSlice));
    // The listing gives the date month first and without a year: the day
    // and month are turned round and the year of the run is used.
    writer.Write(Join(Piece(l2, layout::JasDaySlice), "."));
    writer.Write(Join(Piece(l2, layout::JasMonthSlice), "."));
    writer.Write(Join(Piece(DateStamp(), layout::DateStampYearSlice), " "));
    writer.Write(layout::JasMarker);
    writer.Write(Piece(l2, layout::JasSubjectSlice));
}

void WriteClusterMessagePieces(EntryWriter& writer, const SourceLines& lines)
{
    // The text fills the columns of every other layout's fields.
    static_assert(layout::ClusterColumnText.size() == layout::WidthOf(layout::ClusterTextColumns));
    writer.Write(layout::ClusterColumnText);
    writer.Write(Piece(lines.first, layout::ClusterSubjectSlice));
}

} // namespace

void WriteCatalogueEntry(
    const PathText& source_path, std::uint16_t disk_number, const DirectoryEntry& entry, TextFile& catalogue)
{
    // The source is read and closed before the catalogue sees a byte.
    SourceLines lines = ReadSourceLines(source_path, entry);
    HeaderKind kind = ClassifyHeaderLine(lines.first);
    if (kind != KindMessageHeader && kind != KindJasListing && kind != KindClusterMessage)
        return;
    Text entry_prefix = Join(ZeroPadNumber(disk_number, static_cast<int>(layout::WidthOf(layout::DiskColumns))), " ");
    BoundedText<layout::NameWidth> padded_name = PaddedTo<layout::NameWidth>(entry.Name, layout::NameWidth);

    EntryWriter writer {catalogue};
    writer.Write(entry_prefix);
    writer.Write(Join(padded_name, " "));
    if (kind == KindMessageHeader)
        WriteMessageHeaderPieces(writer, lines);
    else if (kind == KindJasListing)
        WriteJasListingPieces(writer, lines);
    else
        WriteClusterMessagePieces(writer, lines);
    writer.EndLine();
}

} // namespace mirvel
