// DOS text files: reading lines, appending to a catalogue, and the console.
//
// Every operation does nothing while an error code is pending, and records
// its own failure as the pending code (see error_code.h); the caller checks
// the code after each statement.
#pragma once

#include <cstdint>
#include <sys/types.h>

#include "text/bounded_text.h"

inline constexpr std::size_t TextFileBufferSize = 128;

// A DOS path. On DOS it held 79 characters; host paths are longer, and a cut
// would silently name another file, so it holds the largest text.
using PathText = BoundedText<MaxTextLength>;

enum class FileMode : std::uint8_t { Closed, Reading, Writing };

struct TextFile {
    PathText path;  // DOS form, translated at every host call
    Text host_name; // when set, a host name appended to path untranslated
    bool has_host_name = false;
    int directory_handle = -1; // when set, the open directory that path names
    FileMode mode = FileMode::Closed;
    int handle = -1;
    // Not a disk file: written through at every statement, a short write is
    // not an error, and nothing is ever cut from it.
    bool is_device = false;
    // The keyboard and the screen: their reads and writes serve a keyboard
    // break first.
    bool is_console = false;

    unsigned char buffer[TextFileBufferSize] = {};
    std::size_t position = 0; // reading: next byte to hand out
    std::size_t end = 0;      // bytes held in the buffer
    bool at_end = false;      // reading: the host reported the end of the file

    // Writing to a disk file: the file offset of the buffer's first byte, the
    // offset just past the last line end already passed on (or where this
    // run's writing began), and the line ends still in the buffer.
    off_t buffer_offset = 0;
    off_t whole_lines_end = 0;
    std::uint8_t line_ends[TextFileBufferSize / 2] = {};
    std::size_t line_end_count = 0;
};

// Names the file; it becomes closed. Cannot fail.
void AssignFile(TextFile& file, std::string_view path);

// Names the file host_name inside the DOS-form directory. The name is used
// byte for byte, as a directory listing returned it. directory_handle, when
// not -1, is that directory already open, and the file is opened through it.
void AssignFileInDirectory(
    TextFile& file, std::string_view directory, std::string_view host_name, int directory_handle = -1);

// Opens an existing file for reading at its start. Fails with the host's
// error as a code (2 when the file is missing, 3 when its directory is).
void OpenForReading(TextFile& file);

// Creates the file empty and opens it for writing. An existing file is never
// emptied: it fails with code 80 instead.
void CreateEmpty(TextFile& file);

// Opens an existing file for writing at its end. When one of its last 128
// bytes is a Ctrl-Z, the file is cut at the first such byte and writing
// starts there. Fails with code 2 when the file does not exist.
void OpenForAppend(TextFile& file);

// The next line, without its line end, of which the first capacity bytes are
// kept. After a Ctrl-Z or the end of the file every line is empty. A failed
// read sets its code and yields what was collected.
Text ReadLine(TextFile& file, std::size_t capacity = MaxTextLength);

// The next byte without taking it (the caller moves position past it), or
// -1 at the end of the file or after a failed read, which sets its code.
// Reading the keyboard serves a pending break first.
int PeekByte(TextFile& file);

// Appends text's bytes unchanged. A failed write sets its code; a disk file
// is then cut back to its last whole line.
void WriteText(TextFile& file, std::string_view text);

// Appends a carriage return and a line feed (the screen's line end is a line
// feed alone).
void WriteLine(TextFile& file);

// Passes on what is buffered and closes the file. A failure sets its code.
void CloseFile(TextFile& file);

// At a fatal stop or a keyboard break: every file open for writing gets its
// whole lines passed on and keeps no torn line at its end.
void SettleFilesOnStop();

// Turns the buffered screen bytes into host writes (for files written
// through at every statement).
void PassOnBuffer(TextFile& file);
