/*
 * Turns the raw bytes of a text into lines fit for a terminal. AppendShownLines cuts the text at
 * its line ends and hands each line to AppendShownLine, which picks the character set line by
 * line, so one text may mix UTF-8 and code page 437. Both append to out and leave what it already
 * holds untouched.
 */
#include "find/show/shown_text.h"

#include "text/cp437.h"

namespace mirvel {

namespace {

constexpr char CtrlZ = 0x1A;

constexpr bool IsControl(char32_t code_point) { return code_point < 0x20 || code_point == 0x7F; }

// Valid UTF-8 with a character beyond ASCII and no C1 control.
bool IsUtf8Line(std::string_view line)
{
    bool beyond_ascii = false;
    for (std::size_t at = 0; at < line.size();) {
        Utf8Character character = DecodeUtf8(line.substr(at));
        // A C1 control sends the whole line to code page 437, where its bytes are printable: C2 9B
        // is shown as two characters, not as U+009B.
        if (character.status != Utf8Status::Valid || (character.code_point >= 0x80 && character.code_point < 0xA0))
            return false;
        beyond_ascii = beyond_ascii || character.code_point >= 0x80;
        at += character.length;
    }
    return beyond_ascii;
}

} // namespace

std::string_view DosTextOf(std::string_view bytes) { return bytes.substr(0, bytes.find(CtrlZ)); }

void AppendShownLine(std::string& out, std::string_view line, bool utf8)
{
    // Most lines are ASCII, which is the same in both character sets: only
    // their control characters change.
    if (AsciiPrefixLength(line) == line.size()) {
        // Only the part just added is cleaned; starting at 0 would turn the "\n" of earlier lines
        // in out into "?".
        std::size_t from = out.size();
        out.append(line);
        for (std::size_t at = from; at < out.size(); ++at) {
            if (IsControl(static_cast<unsigned char>(out[at])))
                out[at] = '?';
        }
        return;
    }
    if (IsUtf8Line(line)) {
        for (std::size_t at = 0; at < line.size();) {
            Utf8Character character = DecodeUtf8(line.substr(at));
            // A tab counts as a control too and becomes "?". C1 controls need no test here, as
            // IsUtf8Line has refused them.
            if (IsControl(character.code_point)) {
                out += '?';
            } else if (utf8) {
                out.append(line.substr(at, character.length));
            } else {
                int byte = Cp437ByteOf(character.code_point);
                out += byte < 0 ? '?' : static_cast<char>(byte);
            }
            at += character.length;
        }
        return;
    }
    for (char byte : line) {
        if (IsControl(static_cast<unsigned char>(byte)))
            out += '?';
        else if (utf8)
            out.append(Cp437ByteAsUtf8(static_cast<unsigned char>(byte)));
        else
            out += byte;
    }
}

std::size_t AppendShownLines(std::string& out, std::string_view text, bool utf8, std::size_t line_limit)
{
    std::size_t lines = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // "a\r\nb\n" has two lines: the first ends at 1 and the next starts at 3, and the last
        // "\n" opens no empty line. An empty text has none.
        std::size_t end = text.find_first_of("\r\n", at);
        std::size_t next = end;
        if (end == std::string_view::npos)
            end = next = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            next = end + 2;
        else
            next = end + 1;
        if (line_limit == 0 || lines < line_limit) {
            AppendShownLine(out, text.substr(at, end - at), utf8);
            out += '\n';
        }
        // Lines past the limit are still counted, so that a caller can compare the total with its
        // limit.
        ++lines;
        at = next;
    }
    return lines;
}

} // namespace mirvel
