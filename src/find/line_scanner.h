// Reads a catalogue line by line, fast: large reads, and a search of the
// raw bytes for the one literal every matching line must hold, so that only
// the lines that can match are split into fields.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// line: the line without its end (CR LF or LF); number: from 1;
// may_match: false when the line lacks the required literal.
using LineVisitor = std::function<void(std::string_view line, std::size_t number, bool may_match)>;

// Reads all of handle (a file, or a pipe) and visits every line. A final
// Ctrl-Z ends the text. Returns false with errno set when a read fails.
bool ScanLines(int handle, std::string_view literal, const LineVisitor& visit);

// The same over bytes already in memory.
void ScanLines(std::string_view bytes, std::string_view literal, const LineVisitor& visit);
