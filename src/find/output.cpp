#include "find/output.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include "find/cp437_text.h"

namespace {

std::string Utf8(std::string_view cp437)
{
    std::string text;
    AppendCp437AsUtf8(text, cp437);
    return text;
}

// Fields of a CSV record: quoted when they hold a comma, a quote or a line
// end, quotes doubled.
void AppendCsvField(std::string& out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out.append(fmt::format("\\u{:04x}", byte));
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// A table cell: left-aligned to width glyphs. A code page 437 byte is one
// glyph, so the width is counted on the bytes before they become UTF-8.
void AppendCell(std::string& out, std::string_view cp437, std::size_t width)
{
    AppendCp437AsUtf8(out, cp437);
    out.append(cp437.size() < width ? width - cp437.size() + 2 : 2, ' ');
}

// "YYYY-MM-DD", or nothing.
void AppendIsoDate(std::string& out, const CalendarDate& day)
{
    if (IsRealDate(day))
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:04}-{:02}-{:02}"), day.year, day.month, day.day);
}

std::string IsoDate(const CalendarDate& day)
{
    std::string text;
    AppendIsoDate(text, day);
    return text;
}

const char* const EntryFieldNames[] = {
    "disk", "name", "kind", "from", "to", "route", "date", "info", "subject", "run_date", "line"};

} // namespace

void Output::EntryHeader()
{
    std::string group = with_group ? "group" : "";
    switch (format) {
    case OutputFormat::Table:
        buffer.append(with_group ? "GROUP  " : "");
        buffer.append("DISK   NAME          KIND     FROM      TO        ROUTE     DATE        SUBJECT\n");
        return;
    case OutputFormat::Tsv:
    case OutputFormat::Csv: {
        const char* separator = format == OutputFormat::Tsv ? "\t" : ",";
        if (with_group)
            buffer.append("group").append(separator);
        bool first = true;
        for (const char* name : EntryFieldNames) {
            if (!first)
                buffer.append(separator);
            buffer.append(name);
            first = false;
        }
        buffer.append(format == OutputFormat::Csv ? "\r\n" : "\n");
        return;
    }
    case OutputFormat::Jsonl: return;
    }
}

void Output::Entry(const EntryFields& record, const EntryPlace& place, std::size_t group)
{
    CalendarDate day = ParseShortDate(record.date);
    std::string_view kind = EntryKindName(record.kind);
    if (format == OutputFormat::Table) {
        auto end = std::back_inserter(buffer);
        if (with_group)
            fmt::format_to(end, FMT_COMPILE("{:>5}  "), group);
        fmt::format_to(end, FMT_COMPILE("{:>5}  "), record.disk);
        AppendCell(buffer, record.name, 12);
        AppendCell(buffer, kind, 7);
        AppendCell(buffer, record.from, 8);
        AppendCell(buffer, record.to, 8);
        AppendCell(buffer, record.route, 8);
        if (IsRealDate(day)) {
            AppendIsoDate(buffer, day);
            buffer.append("  ");
        } else {
            AppendCell(buffer, record.date, 10);
        }
        AppendCp437AsUtf8(buffer, record.subject);
        buffer.push_back('\n');
        return;
    }
    std::string date = IsoDate(day);
    std::string run_date = IsoDate(place.run_date);
    switch (format) {
    case OutputFormat::Table: return;
    case OutputFormat::Tsv:
    case OutputFormat::Csv: {
        const std::string texts[] = {std::to_string(record.disk), Utf8(record.name), std::string(kind),
            Utf8(record.from), Utf8(record.to), Utf8(record.route), date, Utf8(record.info), Utf8(record.subject),
            run_date, std::to_string(place.line)};
        bool csv = format == OutputFormat::Csv;
        if (with_group)
            buffer.append(std::to_string(group)).append(csv ? "," : "\t");
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            if (i > 0)
                buffer.push_back(csv ? ',' : '\t');
            // No tab or line end can reach a TSV field: every control byte
            // is a glyph by now.
            if (csv)
                AppendCsvField(buffer, texts[i]);
            else
                buffer.append(texts[i]);
        }
        buffer.append(csv ? "\r\n" : "\n");
        return;
    }
    case OutputFormat::Jsonl:
        buffer.push_back('{');
        if (with_group)
            buffer.append(fmt::format("\"group\":{},", group));
        buffer.append(fmt::format("\"disk\":{},\"name\":", record.disk));
        AppendJsonString(buffer, Utf8(record.name));
        buffer.append(",\"kind\":");
        AppendJsonString(buffer, kind);
        for (auto [key, value] : {std::pair<const char*, std::string> {"from", Utf8(record.from)},
                 {"to", Utf8(record.to)}, {"route", Utf8(record.route)}, {"date", date}, {"info", Utf8(record.info)},
                 {"subject", Utf8(record.subject)}, {"run_date", run_date}}) {
            buffer.append(fmt::format(",\"{}\":", key));
            AppendJsonString(buffer, value);
        }
        buffer.append(fmt::format(",\"line\":{}}}\n", place.line));
        return;
    }
}

void Output::GroupBreak()
{
    if (format == OutputFormat::Table)
        buffer.push_back('\n');
}

void Output::DiskHeader()
{
    switch (format) {
    case OutputFormat::Table: buffer.append(" DISK  RUNS  ENTRIES  LAST RUN     MAIL    JAS  CLUSTER\n"); return;
    case OutputFormat::Tsv: buffer.append("disk\truns\tentries\trun_date\tmail\tjas\tcluster\n"); return;
    case OutputFormat::Csv: buffer.append("disk,runs,entries,run_date,mail,jas,cluster\r\n"); return;
    case OutputFormat::Jsonl: return;
    }
}

void Output::Disk(const DiskSummary& summary)
{
    std::string date = IsoDate(summary.last_run_date);
    switch (format) {
    case OutputFormat::Table:
        buffer.append(fmt::format("{:>5}  {:>4}  {:>7}  {:<10}  {:>5}  {:>5}  {:>7}\n", summary.disk, summary.runs,
            summary.entries, date.empty() ? "unfinished" : date, summary.mail, summary.jas, summary.cluster));
        return;
    case OutputFormat::Tsv:
    case OutputFormat::Csv: {
        char separator = format == OutputFormat::Csv ? ',' : '\t';
        buffer.append(
            fmt::format("{}{}{}{}{}{}{}{}{}{}{}{}{}", summary.disk, separator, summary.runs, separator, summary.entries,
                separator, date, separator, summary.mail, separator, summary.jas, separator, summary.cluster));
        buffer.append(format == OutputFormat::Csv ? "\r\n" : "\n");
        return;
    }
    case OutputFormat::Jsonl:
        buffer.append(fmt::format(
            "{{\"disk\":{},\"runs\":{},\"entries\":{},\"run_date\":\"{}\",\"mail\":{},\"jas\":{},\"cluster\":{}}}\n",
            summary.disk, summary.runs, summary.entries, date, summary.mail, summary.jas, summary.cluster));
        return;
    }
}

void Output::Text(std::string_view text)
{
    buffer.append(text);
    buffer.push_back('\n');
}

bool Output::Flush()
{
    bool written = buffer.empty() || std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
    buffer.clear();
    return written;
}
