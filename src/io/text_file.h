// DOS text files: reading lines, appending to a catalogue, and the console's
// two streams.
//
// Every operation does nothing while an error code is pending, and records
// its own failure as the pending code (pending_error.h); the caller checks
// the code after each statement. A recorded break or stop signal
// (stop_signals.h) is a failure of the next host call, so it is served at
// once.
#pragma once

#include <cstdint>

#include "text/bounded_text.h"
#include "text/path_text.h"

namespace mirvel {

inline constexpr std::size_t TextFileBufferSize = 128;

struct SourceFile; // a file the directory search found (source_file.h)

// WritingNotStarted: open for writing, but where this run's writing starts
// is not known yet, so nothing may be written (see OpenForAppendUnstarted).
enum class FileMode : std::uint8_t { Closed, Reading, Writing, WritingNotStarted };

struct TextFile {
    PathText path;             // DOS form, translated at every host call
    Text host_name;            // when not empty, a host name appended to path untranslated
    const char* role = "file"; // what the file is, for the line on standard error
    // A file the directory search found, on the host or on a medium: it is
    // opened, read and closed as its search says (source_file.h).
    const mirvel::SourceFile* source = nullptr;
    FileMode mode = FileMode::Closed;
    int handle = -1;
    // Not a disk file: written through at every statement, a short write is
    // not an error, and nothing is ever cut from it.
    bool is_device = false;
    // Standard input or output: its line end is a line feed alone, and a
    // stop passes on all it holds, not only whole lines.
    bool is_console = false;

    unsigned char buffer[TextFileBufferSize] = {};
    std::size_t position = 0; // reading: next byte to hand out
    std::size_t end = 0;      // bytes held in the buffer
    bool at_end = false;      // reading: the host reported the end of the file
    bool at_start = false;    // reading: no line read yet, so a byte order mark may come

    // Writing to a disk file: the file offset of the buffer's first byte, the
    // offset just past the last line end already passed on (or where this
    // run's writing began), and the line ends still in the buffer.
    std::int64_t buffer_offset = 0;
    std::int64_t whole_lines_end = 0;
    std::uint8_t line_ends[TextFileBufferSize / 2] = {};
    std::size_t line_end_count = 0;
};

// Names the file; it becomes closed. Cannot fail. A path too long for its
// text names no file: opening or creating it fails with code 3.
void AssignFile(TextFile& file, const PathText& path, const char* role = "file");

// Names the file host_name inside the DOS-form directory. The name is used
// byte for byte, as a directory listing returned it. source, when given, is
// the file as the search found it, and it is opened that way.
void AssignFileInDirectory(TextFile& file, const PathText& directory, std::string_view host_name,
    const mirvel::SourceFile* source, const char* role);

// Makes file one of the console's streams on handle, which is already open.
// The screen is kept with the files written, so a stop passes its buffer on.
void AttachConsoleStream(TextFile& file, int handle, FileMode mode, const char* role);

// Opens an existing file for reading at its start. Fails with the host's
// error as a code (2 when the file is missing, 3 when its directory is).
void OpenForReading(TextFile& file);

// Creates the file empty and opens it for writing at its end. An existing
// file is never emptied: it fails with code 80 instead.
void CreateEmpty(TextFile& file);

// CreateEmpty in two steps, as OpenForAppendUnstarted below: another
// program that finds the new file may write to it before this one may, so
// this one's writing starts at the end the file has by then (StartAtEnd),
// after the line end that text lacks, as OpenForAppend does.
void CreateEmptyUnstarted(TextFile& file);
void StartAtEnd(TextFile& file);

// Opens an existing file for writing at its end. When one of its last 128
// bytes is a Ctrl-Z, the file is cut at the first such byte and writing
// starts there. When the text before that start does not end in an LF, the
// run's first byte is the line end it lacks (an LF after a CR, else CR LF),
// which goes with the run's first line. Fails with code 2 when the file does
// not exist, and with the host's code when the file's kind or size cannot
// be learnt: writing never starts anywhere but at the end.
void OpenForAppend(TextFile& file);

// OpenForAppend in two steps, for a caller that must do something with the
// open file (lock it) before its tail is read: the first opens the file and
// learns whether it is a device, and nothing can be written yet; the second
// applies the Ctrl-Z rule and starts writing there. A stop in between leaves
// the file as it is, with whatever another program wrote to it meanwhile.
void OpenForAppendUnstarted(TextFile& file);
void StartAppending(TextFile& file);

// The next line of a source text, without its line end, which is a CR, an
// LF or CR LF. A line whose first 1,020 bytes are UTF-8 beyond ASCII, with
// no C1 control, comes in code page 437 (cp437.h); any other line comes as
// its bytes. Its first capacity characters are kept. A UTF-8 byte order
// mark that starts the file is passed over. After a Ctrl-Z or the end of
// the file every line is empty. A failed read sets its code and yields what
// was collected.
Text ReadLine(TextFile& file, std::size_t capacity = MaxTextLength);

// The next byte, taken, or -1 at the end of the file or after a failed read,
// which sets its code.
int TakeByte(TextFile& file);

// Gives back the byte just taken, so the next reader gets it again.
void UnreadByte(TextFile& file);

// Appends text's bytes unchanged. A failed write sets its code; a disk file
// is then cut back to its last whole line.
void WriteText(TextFile& file, std::string_view text);

// Appends a carriage return and a line feed (the screen's line end is a line
// feed alone).
void WriteLine(TextFile& file);

// Ends a write statement on a file written through: what it buffered is
// passed on. A failure sets its code.
void PassOnBuffer(TextFile& file);

// Passes on what is buffered and closes the file. A failure sets its code.
void CloseFile(TextFile& file);

// At a stop: every file open for writing gets its whole lines passed on and
// keeps no torn line at its end, and the screen gets all it holds. Failures
// are ignored; there is nowhere left to report them.
void SettleFilesOnStop();

} // namespace mirvel
