/*
 * Checks the program's text, catalogue and search functions against slow, direct restatements of
 * their rules. A target cuts its input into arguments, puts file contents into a MemoryFile that
 * the program opens by path, and compares the outcome with what a reference helper computes.
 * Number reading and entry parsing have no full reference, so properties of their results are
 * tested instead. The pending error code outlives a call, so the file-based targets take it before
 * they start and again after closing. A disagreement ends in Mismatch, which aborts the process.
 */
#include "fuzz_targets.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "classify/header_kind.h"
#include "driver/catalogue_entry.h"
#include "find/match/caseless_search.h"
#include "find/read/catalogue_line.h"
#include "io/console.h"
#include "io/fatal_stop.h"
#include "io/pending_error.h"
#include "io/text_file.h"
#include "text/cp437.h"
#include "text/text_helpers.h"
#include "text/wildcards.h"
#include "vectors/vector_paths.h"

namespace mirvel {

namespace {

// Aborting is what makes libFuzzer keep the input as a crash. Since it never returns, callers need
// no path for going on after a failure.
[[noreturn]] void Mismatch(const char* what)
{
    std::fprintf(stderr, "fuzz mismatch: %s\n", what);
    std::abort();
}

// A file in memory that the program can open by path.
struct MemoryFile {
    int fd = -1;
    std::string path;

    MemoryFile(const std::uint8_t* data, std::size_t size)
    {
        fd = memfd_create("mirvel-fuzz", 0);
        if (fd < 0)
            Mismatch("memfd_create");
        // write may take fewer bytes than asked, so the rest is offered again. With size 0 the
        // loop is not entered, which is why a null data pointer is fine then.
        for (std::size_t done = 0; done < size;) {
            ssize_t count = write(fd, data + done, size - done);
            if (count <= 0)
                Mismatch("memfd write");
            done += static_cast<std::size_t>(count);
        }
        // Opening this path gives a fresh file position at 0, although fd itself stands at the end
        // after the writes. The path works only while fd is open, so the object must outlive its
        // use.
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    ~MemoryFile() { close(fd); }

    std::string Content() const
    {
        std::string content;
        char chunk[4096];
        for (off_t offset = 0;;) {
            // pread takes its own offset and leaves the position of fd alone.
            ssize_t count = pread(fd, chunk, sizeof chunk, offset);
            if (count <= 0)
                return content;
            content.append(chunk, static_cast<std::size_t>(count));
            offset += count;
        }
    }
};

// UTF-8 as its definition states it: a lead byte says how many
// continuation bytes (10xxxxxx) follow, and the code point must need that
// many, must not be a surrogate and must not pass U+10FFFF.
struct Decoded {
    // NotUtf8 is the default, so an empty initializer means rejection. For EndsInside, length
    // counts the bytes that are present.
    enum { Character, NotUtf8, EndsInside } what = NotUtf8;
    std::uint32_t code_point = 0;
    std::size_t length = 0;
};

// at must lie inside text, because the lead byte is read unchecked.
Decoded DecodeAsDefined(const std::string& text, std::size_t at)
{
    auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {Decoded::Character, lead, 1};
    std::size_t length;
    std::uint32_t least;
    if ((lead & 0xE0) == 0xC0)
        length = 2, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, least = 0x10000;
    else
        return {};
    // Keeps the lead's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    std::uint32_t code_point = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // Bytes are judged in order, so a wrong one before the end wins: E2 82 at the end is
        // EndsInside, E2 41 is NotUtf8.
        if (at + i == text.size())
            return {Decoded::EndsInside, 0, i};
        auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return {};
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    // The least value rejects overlong forms: C0 80 decodes to 0, below 0x80. ED A0 80 gives the
    // surrogate D800.
    if (code_point < least || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return {};
    return {Decoded::Character, code_point, length};
}

// A text that ends inside a character is cut in one only when some
// continuation of it is UTF-8. Beyond the second byte, no continuation
// byte decides that.
bool CutInsideACharacter(const std::string& text, std::size_t at)
{
    // The second byte is what rules out overlong, surrogate and too large values. E0 alone can
    // still become a character through A0, but E0 80 stays below 0x800 whatever follows.
    for (unsigned second = 0x80; second <= 0xBF; ++second) {
        std::string completed = text.substr(at);
        if (completed.size() == 1)
            completed += static_cast<char>(second);
        // Fills up to the longest form; the decoder reads no further than the lead byte asks. A
        // second byte already present is kept, and each pass then tests the same text.
        completed.resize(4, '\x80');
        if (DecodeAsDefined(completed, 0).what == Decoded::Character)
            return true;
    }
    return false;
}

// The inverse of DecodeAsDefined for the values it accepts; surrogates and values past U+10FFFF
// are not checked here. U+00F6 becomes C3 B6.
std::string Utf8Of(std::uint32_t code_point)
{
    std::string bytes;
    if (code_point < 0x80) {
        bytes += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        bytes += static_cast<char>(0xC0 | (code_point >> 6));
        bytes += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code_point >> 12));
        bytes += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code_point >> 18));
        bytes += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return bytes;
}

// The code page 437 byte of a character, found by what each upper byte
// shows as; "?" where the code page has none.
char Cp437Of(std::uint32_t code_point)
{
    if (code_point < 0x80)
        return static_cast<char>(code_point);
    std::string shown = Utf8Of(code_point);
    // Cp437ByteAsUtf8 maps from byte to character only, so the inverse is found by trying the
    // upper half.
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        if (Cp437ByteAsUtf8(static_cast<unsigned char>(byte)) == shown)
            return static_cast<char>(byte);
    }
    return '?';
}

// A whole line in code page 437: its first 1,020 bytes judged, UTF-8 with a
// character beyond ASCII and no C1 control turned into the code page, a
// character that the 1,020th byte cuts dropped; anything else as its bytes.
// Then its first 255 characters.
std::string LineInCodePage437(const std::string& line)
{
    // Four bytes for each of 255 characters, so the window can fill the result even when every
    // character has the longest form.
    const std::size_t window = 1020;
    std::string judged = line.substr(0, window);
    bool cut = line.size() > window;
    std::string cp437;
    bool beyond_ascii = false;
    for (std::size_t at = 0; at < judged.size();) {
        Decoded character = DecodeAsDefined(judged, at);
        // Only a character split by the window is dropped. A line that itself ends inside a
        // character falls through to the next test and stays as bytes.
        if (character.what == Decoded::EndsInside && cut && CutInsideACharacter(judged, at))
            break;
        // One bad character sends the whole line back unconverted, including the characters
        // already decoded.
        if (character.what != Decoded::Character || (character.code_point >= 0x80 && character.code_point <= 0x9F))
            return line.substr(0, 255);
        beyond_ascii = beyond_ascii || character.code_point >= 0x80;
        cp437 += Cp437Of(character.code_point);
        at += character.length;
    }
    return (beyond_ascii ? cp437 : line).substr(0, 255);
}

// Lines as a source text gives them: a byte order mark at the start passed
// over, each line ended by CR, LF or CR LF, the text by a Ctrl-Z.
std::vector<std::string> ReferenceLines(const std::string& bytes, std::size_t count)
{
    std::vector<std::string> lines;
    std::size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // Exactly count lines come back; past the end of the text they are empty.
    while (lines.size() < count) {
        std::string line;
        // Ctrl-Z is not stepped over, so every later line is empty too.
        while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n' && bytes[at] != '\x1A')
            line += bytes[at++];
        // CR LF is one line end: "a\r\n\nb" gives "a", "" and "b".
        if (at < bytes.size() && bytes[at] == '\r') {
            ++at;
            if (at < bytes.size() && bytes[at] == '\n')
                ++at;
        } else if (at < bytes.size() && bytes[at] == '\n') {
            ++at;
        }
        lines.push_back(LineInCodePage437(line));
    }
    return lines;
}

// Counts from 1 and tolerates odd arguments: an index below 1 becomes 1 without shortening the
// count, and a negative count gives nothing. Sub("abcdef", 3, 2) is "cd". An index past the end
// must return early, since substr throws there.
std::string Sub(const std::string& s, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count < 0)
        count = 0;
    if (static_cast<std::size_t>(index) > s.size())
        return "";
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

// Only widens; a longer text passes through uncut.
std::string Padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string ReferenceEntry(std::uint16_t disk, const std::string& name, const std::string& l1, const std::string& l2)
{
    std::string disk_text = std::to_string(disk);
    // Disk 7 becomes "0007", while 12345 keeps its five digits and moves the rest of the line one
    // place right.
    std::string line = Padded(std::string(disk_text.size() < 4 ? 4 - disk_text.size() : 0, '0') + disk_text, 0) + " " +
        Padded(name.substr(0, 12), 12) + " ";
    switch (ClassifyHeaderLine(l1)) {
    case KindMessageHeader: {
        // p is the column of the first "@", from 3 to 10 for this kind, so the first field has 1
        // to 8 characters. With "@" in column 8 it is columns 1 to 6, padded to 8.
        int p = static_cast<int>(l1.find('@')) + 1;
        line += Padded(Sub(l1, 1, p - 2), 8) + " " + Padded(Sub(l1, p + 1, 6), 8) + " " + Sub(l1, 21, 7) +
            Sub(l1, 28, 9) + Sub(l1, 47, 7) + l2;
        break;
    }
    case KindJasListing:
        // The row has the month first, so its parts are swapped: "08/05" becomes "05.08." and the
        // year comes from the current date stamp.
        line += Sub(l2, 19, 8) + " " + Sub(l2, 27, 8) + " " + Sub(l2, 19, 7) + Sub(l2, 9, 2) + "." + Sub(l2, 6, 2) +
            "." + std::string(SubText(DateStamp(), 10, 2).view()) + " " + " <JAS> " + Sub(l2, 35, 40);
        break;
    case KindClusterMessage: line += std::string(18, ' ') + "Cluster" + std::string(16, ' ') + Sub(l1, 51, 40); break;
    // Other kinds must leave the catalogue file empty, without even a line end.
    default: return "";
    }
    return line + "\r\n";
}

// The rules as written: positions of first occurrences in the whole line.
int Position(const std::string& sub, const std::string& line)
{
    // Columns count from 1, which leaves 0 free to mean absent.
    std::size_t found = line.find(sub);
    return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

// The length test must come first because it protects the indexing. A sixth character may be
// anything, and only the first two letters may be lower case.
bool Callsign(const std::string& text)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return text.size() >= 5 && text.size() <= 6 && letter(text[0]) && letter(text[1]) && text[2] >= '0' &&
        text[2] <= '9' && upper(text[3]) && upper(text[4]);
}

// Later rules overwrite earlier ones, so their order is part of the result. "QQ0XYZ de Transfer: "
// first gets 7 for the text in column 11, then 6 for the call followed by " de ".
int ReferenceKind(const std::string& line)
{
    int kind = 9;
    int at = Position("@", line);
    // Only first occurrences count: an earlier "de:" spoils the match even when another stands in
    // column 18.
    if (at > 2 && at <= 10 && Position("de:", line) == 18)
        kind = 0;
    if (Position("NO.  DATE   UTC    FROM    TO      SUBJECT", line) == 1)
        kind = 1;
    auto digit = [&](std::size_t i) { return line[i] >= '0' && line[i] <= '9'; };
    // The size test guards the indexing. The digits are columns 2 to 5, and column 1 is not looked
    // at.
    if (line.size() >= 6 && digit(1) && digit(2) && digit(3) && digit(4) && line[5] == '.')
        kind = 2;
    if (Position("Msg #", line) != 0)
        kind = 3;
    if (Position("DX de ", line) == 1)
        kind = 4;
    if (Position("To LOCAL", line) == 1)
        kind = 5;
    if (Position("Transfer: ", line) == 11)
        kind = 7;
    // The upper-casing itself is checked on its own, byte by byte.
    std::string upper(UpperText(line).view());
    // Only "DISCONNECTED" is compared without regard to case. substr shortens near the end of a
    // line, and Callsign then refuses the piece.
    if (Position("DISCONNECTED", upper) == 1 || (Callsign(line.substr(0, 6)) && Position(" de ", line) == 7) ||
        (Callsign(line.substr(0, 5)) && Position(" de ", line) == 6) || Position("JAS>", line) == 1)
        kind = 6;
    if (Position("de RUDAK>", line) != 0)
        kind = 8;
    return kind;
}

} // namespace

void FuzzReadLine(const std::uint8_t* data, std::size_t size)
{
    MemoryFile input(data, size);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // At least two lines are asked for, so an empty input also tests reading past the end. The cap
    // takes hold from 398 bytes.
    std::size_t wanted = size / 2 + 2;
    if (wanted > 200)
        wanted = 200;
    std::vector<std::string> expected = ReferenceLines(bytes, wanted);
    TakeErrorCode();
    TextFile file;
    AssignFile(file, PathText(input.path));
    OpenForReading(file);
    for (const std::string& line : expected) {
        Text read = ReadLine(file);
        if (read.view() != line)
            Mismatch("ReadLine");
    }
    // Closing comes before the code is taken, so an error met at the close counts as well.
    CloseFile(file);
    if (TakeErrorCode() != 0)
        Mismatch("ReadLine error code");
}

void FuzzReadNumber(const std::uint8_t* data, std::size_t size)
{
    MemoryFile input(data, size);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TakeErrorCode();
    TextFile file;
    AssignFile(file, PathText(input.path));
    OpenForReading(file);
    std::int32_t value = ReadNumberFrom(file);
    std::uint16_t code = TakeErrorCode();
    if (code != 0 && code != 106)
        Mismatch("ReadNumber code");
    if (code == 106 && value != 0)
        Mismatch("ReadNumber value after an error");

    // What is left must begin after the number's line.
    std::size_t at = 0;
    // Skips blanks, control bytes and line ends before the number. Ctrl-Z is also below a blank,
    // so it needs its own test. The cast keeps bytes from 0x80 up from comparing as negative.
    while (at < bytes.size() && bytes[at] != '\x1A' && static_cast<unsigned char>(bytes[at]) <= ' ')
        ++at;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) > ' ')
        ++at;
    // Only LF ends the line here, not a lone CR: "12 x\r\nab" leaves "ab".
    while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\x1A')
        ++at;
    if (at < bytes.size() && bytes[at] == '\n')
        ++at;
    // The unread bytes are in two places: first what the buffer still holds, then what the handle
    // has not delivered. Both must be gathered before the file is closed.
    std::string rest(reinterpret_cast<const char*>(file.buffer) + file.position, file.end - file.position);
    char chunk[4096];
    for (ssize_t count; (count = read(file.handle, chunk, sizeof chunk)) > 0;)
        rest.append(chunk, static_cast<std::size_t>(count));
    if (rest != bytes.substr(at))
        Mismatch("ReadNumber consumed the wrong bytes");
    CloseFile(file);
    TakeErrorCode();
}

void FuzzClassifyHeaderLine(const std::uint8_t* data, std::size_t size)
{
    // Cut to 255 characters, the longest line that ReferenceLines yields.
    std::string line(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
    if (ClassifyHeaderLine(line) != ReferenceKind(line))
        Mismatch("ClassifyHeaderLine");
}

void FuzzCatalogueEntry(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    // Low byte first: 0x39 0x30 is disk 12345. The remaining bytes are the source file.
    auto disk = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    MemoryFile source(data + 2, size - 2);
    MemoryFile catalogue_file(nullptr, 0);
    std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<std::string> lines = ReferenceLines(bytes, 2);

    TakeErrorCode();
    DirectoryEntry entry;
    // The descriptor number serves as the file name, so that with the directory "/proc/self/fd" it
    // leads to the memory file.
    std::string name = std::to_string(source.fd);
    entry.FullName = name;
    entry.Name = name;
    TextFile catalogue;
    AssignFile(catalogue, PathText(catalogue_file.path));
    OpenForAppend(catalogue);
    WriteCatalogueEntry("/proc/self/fd", disk, entry, catalogue);
    CloseFile(catalogue);
    if (TakeErrorCode() != 0)
        Mismatch("entry error code");
    if (catalogue_file.Content() != ReferenceEntry(disk, name, lines[0], lines[1]))
        Mismatch("catalogue entry");
}

void FuzzCatalogueLine(const std::uint8_t* data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);
    // Lines of another kind are passed over, so ParseEntry is tested on entries alone.
    if (ClassifyCatalogueLine(line) != LineKind::Entry)
        return;
    EntryFields fields = ParseEntry(line);
    // Every field is a piece of the line itself, and the disk is its number.
    for (std::string_view field :
        {fields.name, fields.from, fields.to, fields.route, fields.date, fields.info, fields.subject}) {
        // The views are compared by address, so a field copied elsewhere fails even with equal
        // text. Empty fields are exempt.
        if (!field.empty() && (field.data() < line.data() || field.data() + field.size() > line.data() + line.size()))
            Mismatch("a field outside its line");
    }
    if (fields.disk != EntryDisk(line) || fields.disk > 99999)
        Mismatch("disk number");
    if (fields.name.size() > 12)
        Mismatch("name wider than its column");
}

void FuzzCaselessSearch(const std::uint8_t* data, std::size_t size)
{
    // The first byte gives the literal's length, the second the start; the
    // rest is the literal, then the text.
    if (size < 2)
        return;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // The remainder allows every length from 0 to all of rest, so an empty literal and an empty
    // text both occur.
    std::size_t length = data[0] % (rest.size() + 1);
    std::string_view literal = rest.substr(0, length);
    std::string_view text = rest.substr(length);
    // Reaches one past the text's end, where nothing may be found, not even an empty literal.
    std::size_t start = data[1] % (text.size() + 2);
    std::string upper_text(text), upper_literal(literal);
    UpperInPlace(upper_text.data(), upper_text.size());
    UpperInPlace(upper_literal.data(), upper_literal.size());
    std::size_t expected = start > text.size() ? std::string::npos : upper_text.find(upper_literal, start);
    CaselessSearch search = MakeCaselessSearch(literal);
    if (FindCaseless(search, text, start) != expected)
        Mismatch("caseless search");
    if (FindCaselessTwoWay(search, text, start) != expected)
        Mismatch("caseless search by the two-way algorithm");
    const VectorPath chosen = ChosenVectorPath();
    for (VectorPath path : EveryVectorPath) {
        // A path that ForceVectorPath refuses is skipped, not counted as a failure.
        if (ForceVectorPath(path) && FindCaseless(search, text, start) != expected)
            Mismatch("caseless search by one vector path");
    }
    // The forced path outlasts this call, so the earlier choice is put back for the next input.
    ForceVectorPath(chosen);
}

void FuzzWildcards(const std::uint8_t* data, std::size_t size)
{
    // The pattern, a newline, the name; both short enough for the table.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t newline = input.find('\n');
    if (newline == std::string_view::npos || newline > 200 || input.size() - newline > 200)
        return;
    std::string_view pattern = input.substr(0, newline), name = input.substr(newline + 1);
    // matches[p][n]: the first p pattern bytes match the first n name bytes.
    std::vector<std::vector<bool>> matches(pattern.size() + 1, std::vector<bool>(name.size() + 1, false));
    // An empty pattern matches only an empty name; the rest of row 0 stays false.
    matches[0][0] = true;
    for (std::size_t p = 1; p <= pattern.size(); ++p) {
        for (std::size_t n = 0; n <= name.size(); ++n) {
            char wanted = pattern[p - 1];
            // "*" either stands for nothing (the row above) or takes in one more byte (the cell to
            // the left). Both are filled by then. For "a*" and "abc", the match at "a" carries on
            // to "ab" and "abc".
            matches[p][n] = wanted == '*' ? matches[p - 1][n] || (n > 0 && matches[p][n - 1])
                                          : n > 0 && matches[p - 1][n - 1] && (wanted == '?' || wanted == name[n - 1]);
        }
    }
    if (MatchesWildcards(pattern, name) != matches[pattern.size()][name.size()])
        Mismatch("wildcards");
}

} // namespace mirvel
