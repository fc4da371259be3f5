// The catalogue's format, once: the columns of the three entry layouts and
// where their pieces come from in the source lines, the JAS marker, the
// cluster column text and the closing line. The program that writes the
// catalogue and the one that reads it both stand on this.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvel {

namespace catalogue_layout {

// Every entry begins with the disk number (four digits with leading zeros,
// or five), a blank, the file name padded to 12 characters and a blank.
inline constexpr int DiskDigits = 4;
inline constexpr std::size_t NameWidth = 12;

// The marker that stands in a JAS listing's entry where a mailbox header's
// extra piece stands.
inline constexpr std::string_view JasMarker = " <JAS> ";

// What a DX-cluster entry has in columns 19 to 59: "Cluster" at 37 to 43.
inline constexpr std::string_view ClusterColumnText = "                  Cluster                ";
static_assert(ClusterColumnText.size() == 41);

// The closing line: "----- ", the 11-character date stamp, " -----".
inline constexpr std::string_view ClosingLineStart = "----- ";
inline constexpr std::string_view ClosingLineEnd = " -----";
inline constexpr std::size_t DateStampLength = 11;
inline constexpr std::size_t ClosingLineLength = ClosingLineStart.size() + DateStampLength + ClosingLineEnd.size();

// Columns (from 1) of an entry with a four-digit disk number and every
// slice full length; a five-digit number moves each one place right.
struct Columns {
    int first;
    int last; // 0: to the end of the line
};
inline constexpr Columns DiskColumns = {1, 4};
inline constexpr Columns NameColumns = {6, 17};
// A mailbox message header.
inline constexpr Columns MailToColumns = {19, 26};    // the to-field
inline constexpr Columns MailRouteColumns = {28, 35}; // the at-field
inline constexpr Columns MailFromColumns = {37, 43};  // L1 21-27, the text after "de:"
inline constexpr Columns MailDateColumns = {44, 51};  // L1 28-35, dd.mm.yy
inline constexpr Columns MailInfoColumns = {53, 59};  // L1 47-53
// A JAS listing.
inline constexpr Columns JasFromColumns = {19, 26}; // L2 19-26, the FROM column
inline constexpr Columns JasToColumns = {28, 35};   // L2 27-34, the TO column
inline constexpr Columns JasDateColumns = {44, 51}; // day, month, the year of the run
inline constexpr Columns JasMarkerColumns = {53, 59};
// A DX-cluster message.
inline constexpr Columns ClusterTextColumns = {19, 59};
// Every layout's free text.
inline constexpr Columns SubjectColumns = {60, 0};

// How many characters columns spans (not for one that runs to the end).
constexpr std::size_t WidthOf(Columns columns) { return static_cast<std::size_t>(columns.last - columns.first + 1); }
static_assert(WidthOf(DiskColumns) == DiskDigits && WidthOf(NameColumns) == NameWidth);
static_assert(WidthOf(ClusterTextColumns) == ClusterColumnText.size());
static_assert(WidthOf(JasMarkerColumns) == JasMarker.size());

// Where the pieces of an entry come from: characters first to last (from 1)
// of the source file's first line (L1) or second line (L2). A piece is
// written as its slice gives it, neither padded nor cut to its columns, so
// a short source line moves everything after it to the left. Mail's to- and
// at-fields are the exception: they are padded to their columns' width.
struct SourceSlice {
    int first;
    int last;
};
constexpr int LengthOf(SourceSlice slice) { return slice.last - slice.first + 1; }

// A mailbox message header. The to-field is L1 from its start to two before
// the "@": the character just before it is left out. The at-field is the
// characters after the "@".
inline constexpr int MailToEndBeforeAt = 2;
inline constexpr int MailRouteLength = 6;
inline constexpr SourceSlice MailFromSlice = {21, 27}; // L1, the text after "de:"
inline constexpr SourceSlice MailDateSlice = {28, 36}; // L1, dd.mm.yy and a blank
inline constexpr SourceSlice MailInfoSlice = {47, 53}; // L1
// A JAS listing's first row (L2): the FROM column twice, the date month
// first and without a year (written day first, with the year of the run),
// and the SUBJECT column.
inline constexpr SourceSlice JasFromSlice = {19, 26};       // L2, written at JasFromColumns
inline constexpr SourceSlice JasToSlice = {27, 34};         // L2, written at JasToColumns
inline constexpr SourceSlice JasFromAgainSlice = {19, 25};  // L2, where mail has the text after "de:"
inline constexpr SourceSlice JasDaySlice = {9, 10};         // L2
inline constexpr SourceSlice JasMonthSlice = {6, 7};        // L2
inline constexpr SourceSlice DateStampYearSlice = {10, 11}; // of DateStamp()
inline constexpr SourceSlice JasSubjectSlice = {35, 74};    // L2
// A DX-cluster message's text.
inline constexpr SourceSlice ClusterSubjectSlice = {51, 90}; // L1

static_assert(LengthOf(MailFromSlice) == static_cast<int>(WidthOf(MailFromColumns)));
static_assert(LengthOf(MailInfoSlice) == static_cast<int>(WidthOf(MailInfoColumns)));
static_assert(LengthOf(JasFromSlice) == static_cast<int>(WidthOf(JasFromColumns)));
static_assert(LengthOf(JasToSlice) == static_cast<int>(WidthOf(JasToColumns)));

// What follows the name: where a line's fields begin.
inline constexpr Columns EntryBodyColumns = {19, 0};
// The word of a DX-cluster entry, with blanks before it and after it up to
// column 59.
inline constexpr std::string_view ClusterWord = "Cluster";
inline constexpr Columns ClusterWordColumns = {37, 43};
// The JAS marker's word, with a blank before it and a blank after it.
inline constexpr std::string_view JasMarkerWord = "<JAS>";
inline constexpr Columns JasMarkerWordColumns = {54, 58};
// The blanks that mirvel writes after the padded to-field and at-field of a
// mailbox header.
inline constexpr int MailBlankAfterTo = 27;
inline constexpr int MailBlankAfterRoute = 36;
// A short mailbox header moves everything after its slices left: after a
// header that ends in the date its subject begins at column 52, after one
// that ends in the sender at 42, and so on down to column 37. Where the
// date stands in its place with the blank after it, the subject cannot
// begin before column 53.
inline constexpr int MailSubjectEarliest = 53;
inline constexpr int MailShortSubjectEarliest = 37;
inline constexpr int MailBlankAfterDate = 52;
// The date stamp of the closing line: a weekday of two letters, a blank,
// dd.mm.yy.
inline constexpr std::size_t WeekdayLength = 2;
inline constexpr std::size_t ShortDateLength = 8;
// DOS text ends at the first Ctrl-Z among a file's last bytes.
inline constexpr std::size_t CtrlZTailLength = 128;

} // namespace catalogue_layout

} // namespace mirvel
