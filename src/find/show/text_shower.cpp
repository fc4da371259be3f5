#include "find/show/text_shower.h"

#include <cstdio>
#include <fmt/format.h>

#include "find/print/shown_argument.h"
#include "find/show/shown_text.h"

namespace mirvel {

namespace {

// A query holds only so many images open at a time (each a handle and up
// to 128 KiB of FAT); one let go is opened again when an answer needs it.
// A catalogue's answers come by disk, so that is rare.
constexpr std::size_t MostHeldImages = 32;

OpenedDisk& DiskOf(TextShower& shower, unsigned number)
{
    auto [found, added] = shower.disks.try_emplace(number);
    OpenedDisk& disk = found->second;
    if (added)
        OpenDisk(disk, DiskPathOf(shower.settings.disk_path, number));
    // Held from now on: listed now, or let go and opened again by its next read.
    const bool taken_up = added || !DiskIsHeld(disk);
    if (disk.form == DiskForm::Image && disk.problem.empty() && taken_up) {
        shower.held.push_back(number);
        if (shower.held.size() > MostHeldImages) {
            ReleaseDisk(shower.disks.at(shower.held.front()));
            shower.held.pop_front();
        }
    }
    return disk;
}

// What the answers so far showed reaches the output first, so that each
// line on standard error stands after its row on a terminal.
void TellProblems(TextShower& shower, Output& output, unsigned disk, const std::vector<std::string>& problems)
{
    if (problems.empty())
        return;
    FlushOutput(output);
    for (const std::string& problem : problems)
        fmt::print(stderr, "mirvel-find: disk {}: {}\n", disk, ShownArgument(problem));
    shower.failed = true;
}

// A text as a JSON string's content: the shown lines hold no control
// character but their ends.
void AppendJsonString(std::string& out, std::string_view text)
{
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
}

void AppendHeader(TextShower& shower, std::string& out, unsigned disk, const DiskFile& file)
{
    out += fmt::format("==> disk {}: ", disk);
    AppendShownLine(out, file.path, shower.settings.utf8);
    out += fmt::format(", {} {} <==\n", file.size, file.size == 1 ? "byte" : "bytes");
}

// The object just written, once for each text, each with its path, size
// and text; once with none where no text could be read.
void AppendJsonTexts(Output& output, std::size_t row_start, const std::vector<const DiskFile*>& files,
    const std::vector<std::string>& texts)
{
    // The printer ends every object with "}\n": the fields go before it.
    const std::string object = output.buffer.substr(row_start, output.buffer.size() - row_start - 2);
    output.buffer.resize(row_start);
    if (files.empty()) {
        output.buffer += object;
        output.buffer += ",\"path\":null,\"size\":null,\"text\":null}\n";
        return;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string path;
        AppendShownLine(path, files[i]->path, true);
        output.buffer += object;
        output.buffer += ",\"path\":\"";
        AppendJsonString(output.buffer, path);
        output.buffer += fmt::format("\",\"size\":{},\"text\":\"", files[i]->size);
        AppendJsonString(output.buffer, texts[i]);
        output.buffer += "\"}\n";
    }
}

} // namespace

void ShowTextsOf(TextShower& shower, Output& output, std::size_t row_start, const EntryFields& fields)
{
    OpenedDisk& disk = DiskOf(shower, fields.disk);
    std::vector<const DiskFile*> files;
    std::vector<std::string> texts, problems;
    std::string name(fields.name);
    if (!disk.problem.empty()) {
        problems.push_back(disk.problem);
    } else {
        files = FilesNamed(disk, name);
        if (files.empty() && !disk.subdirectory_problem.empty()) {
            problems.push_back(disk.subdirectory_problem);
        } else if (files.empty()) {
            std::string shown_name;
            AppendShownLine(shown_name, name, true);
            problems.push_back(fmt::format("{} is not on {}", shown_name, disk.location));
        }
    }
    std::vector<const DiskFile*> read_files;
    std::vector<const DiskFile*> cut;
    for (const DiskFile* file : files) {
        std::string problem;
        if (!ReadDiskText(disk, *file, shower.bytes, problem)) {
            problems.push_back(std::move(problem));
            continue;
        }
        read_files.push_back(file);
        std::string& text = texts.emplace_back();
        if (!shower.jsonl)
            AppendHeader(shower, text, fields.disk, *file);
        const std::size_t limit = shower.settings.line_limit;
        const std::size_t lines = AppendShownLines(text, shower.bytes, shower.jsonl || shower.settings.utf8, limit);
        if (shower.bytes.size() == MostTextBytes && file->size > MostTextBytes && (limit == 0 || lines <= limit))
            cut.push_back(file);
    }
    if (shower.jsonl) {
        AppendJsonTexts(output, row_start, read_files, texts);
    } else {
        for (const std::string& text : texts)
            output.buffer += text;
        if (!texts.empty())
            output.buffer += '\n';
    }
    TellProblems(shower, output, fields.disk, problems);
    // A text cut at the most that is read is no failure, but it is told.
    if (!cut.empty())
        FlushOutput(output);
    for (const DiskFile* file : cut)
        fmt::print(stderr, "mirvel-find: disk {}: {}: shown up to its first {} MiB of {} bytes\n", fields.disk,
            ShownArgument(file->path), MostTextBytes >> 20, file->size);
}

} // namespace mirvel
