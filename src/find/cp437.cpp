/*
 * Translates between code page 437 and UTF-8 through one table indexed by byte. Towards UTF-8 a
 * byte is looked up directly; the way back splits the text into characters and searches the same
 * table for each that is not ASCII. Both directions therefore agree on every glyph, and a changed
 * table entry changes both.
 */
#include "find/cp437.h"

#include <array>

namespace {

// Each byte's character, as UTF-8.
constexpr std::array<std::string_view, 256> Glyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",      //
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",      //
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",     //
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",      //
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",      //
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",     //
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",      //
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",      //
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",      //
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",      //
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",      //
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",      //
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",      //
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",      //
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",      //
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0", //
};

// The length of the UTF-8 character that starts with lead, or 0.
std::size_t SequenceLength(unsigned char lead)
{
    // The lead byte's high bits give the length: 0xC3 masked with 0xE0 is 0xC0, so two bytes. A
    // continuation byte such as 0xA9 fits no pattern and gives 0.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

std::string_view Cp437ByteAsUtf8(unsigned char byte) { return Glyphs[byte]; }

void AppendCp437AsUtf8(std::string& out, std::string_view bytes)
{
    // Printable ASCII is itself, and most of a catalogue is: it goes on in
    // runs, the other bytes one glyph at a time.
    auto printable = [](char byte) {
        // Plain char may be signed, so bytes from 0x80 on would compare as negative without the
        // cast.
        auto code = static_cast<unsigned char>(byte);
        return code >= 0x20 && code < 0x7F;
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t run = at;
        while (run < bytes.size() && printable(bytes[run]))
            ++run;
        out.append(bytes.substr(at, run - at));
        // The increment steps past the byte shown as a glyph, so each turn advances even when the
        // printable run is empty. For 61 81 62 the first turn appends "a" and "ü" and leaves at at
        // 2.
        if (run < bytes.size())
            out.append(Glyphs[static_cast<unsigned char>(bytes[run++])]);
        at = run;
    }
}

bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& unmatched)
{
    // On failure cp437 keeps what was converted before the character that failed.
    cp437.clear();
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = SequenceLength(static_cast<unsigned char>(utf8[at]));
        // Checked before substr, which would otherwise shorten a character cut off by the end of
        // the text. Only its first byte is reported.
        if (length == 0 || at + length > utf8.size()) {
            unmatched.assign(1, utf8[at]);
            return false;
        }
        std::string_view character = utf8.substr(at, length);
        at += length;
        // ASCII, a typed control character included, stands for itself, as
        // on the keyboard.
        if (length == 1) {
            cp437.push_back(character[0]);
            continue;
        }
        bool found = false;
        // Continuation bytes are not checked on their own: a malformed sequence equals no glyph
        // and ends as unmatched. "é" is found at 0x82.
        for (std::size_t byte = 0x80; byte < Glyphs.size() && !found; ++byte) {
            if (Glyphs[byte] == character) {
                cp437.push_back(static_cast<char>(byte));
                found = true;
            }
        }
        // Starts at 1 because byte 0 shows as a blank, and a typed blank has already been taken as
        // ASCII. "☺" gives byte 1.
        for (std::size_t byte = 1; byte < 0x20 && !found; ++byte) {
            if (Glyphs[byte] == character) {
                cp437.push_back(static_cast<char>(byte));
                found = true;
            }
        }
        if (!found && character == Glyphs[0x7F]) {
            cp437.push_back('\x7F');
            found = true;
        }
        if (!found) {
            unmatched = character;
            return false;
        }
    }
    return true;
}
