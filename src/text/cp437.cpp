/*
 * Translates between code page 437 and UTF-8 from one table of glyphs, and turns source lines and
 * file names into code page 437. The way back is derived from that table at compile time, by
 * decoding its upper half and sorting it by character, so the two directions cannot disagree. One
 * decoder does this and also reads the UTF-8 met at run time. Lines and names are first judged to
 * be UTF-8 or not, because that decides whether a character or a single byte becomes one output
 * byte.
 */
#include "text/cp437.h"

#include <array>

#include "text/ascii.h"
#include "vectors/byte_vectors.h"

namespace mirvel {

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

// The well-formed sequences: the lead byte gives the length, and the range
// of the second byte rules out overlong forms, surrogates and characters
// beyond U+10FFFF; every later byte is 0x80 to 0xBF.
constexpr Utf8Character Decode(std::string_view text)
{
    auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {Utf8Status::Valid, lead, 1};
    std::size_t length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return {};
    // By example, E0 9F BF would spell U+07FF, which fits in two bytes, ED A0 80 the surrogate
    // U+D800, F0 8F BF BF the three-byte U+FFFF, and F4 90 80 80 would be U+110000.
    if (lead == 0xE0)
        second_low = 0xA0;
    else if (lead == 0xED)
        second_high = 0x9F;
    else if (lead == 0xF0)
        second_low = 0x90;
    else if (lead == 0xF4)
        second_high = 0x8F;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. For
    // "ä", C3 A4, the lead gives 3, and 3 << 6 with 0x24 makes U+00E4.
    char32_t code_point = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // Tested before the byte is read. The bytes so far have passed their ranges, so a wrong
        // byte is reported as invalid even in a text that also ends early.
        if (i == text.size())
            return {Utf8Status::Incomplete, 0, i};
        auto next = static_cast<unsigned char>(text[i]);
        unsigned char low = i == 1 ? second_low : 0x80;
        unsigned char high = i == 1 ? second_high : 0xBF;
        if (next < low || next > high)
            return {};
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    return {Utf8Status::Valid, code_point, length};
}

// Whether all of the eight bytes at bytes are printable ASCII.
bool IsPrintableAscii(const char* bytes)
{
    // Copied into a word because bytes may have any alignment.
    std::uint64_t word;
    __builtin_memcpy(&word, bytes, sizeof word);
    return AllPrintableAscii(word);
}

struct CodePointByte {
    char32_t code_point;
    unsigned char byte;
};

// The upper half of the table by character, for the way back.
constexpr std::array<CodePointByte, 128> UpperHalfByCodePoint = [] {
    std::array<CodePointByte, 128> pairs {};
    // Bytes below 0x80 are left out, so the screen glyphs of the control bytes have no way back:
    // "☺" finds no byte.
    for (std::size_t byte = 0x80; byte < 0x100; ++byte)
        pairs[byte - 0x80] = {Decode(Glyphs[byte]).code_point, static_cast<unsigned char>(byte)};
    // An insertion sort, at compile time; <algorithm> would pull in the C
    // library's system headers.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        for (std::size_t j = i; j > 0 && pairs[j].code_point < pairs[j - 1].code_point; --j) {
            CodePointByte moved = pairs[j];
            pairs[j] = pairs[j - 1];
            pairs[j - 1] = moved;
        }
    }
    return pairs;
}();

} // namespace

std::string_view Cp437ByteAsUtf8(unsigned char byte) { return Glyphs[byte]; }

int Cp437ByteOf(char32_t code_point)
{
    if (code_point < 0x80)
        return static_cast<int>(code_point);
    // Finds the first entry not below code_point; the search relies on the table being sorted.
    std::size_t low = 0, high = UpperHalfByCodePoint.size();
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        if (UpperHalfByCodePoint[middle].code_point < code_point)
            low = middle + 1;
        else
            high = middle;
    }
    // low is 128 when code_point lies above every entry, as "☺" (U+263A) does above the last one,
    // "■" (U+25A0), so the size is tested before the entry is read.
    if (low == UpperHalfByCodePoint.size() || UpperHalfByCodePoint[low].code_point != code_point)
        return -1;
    return UpperHalfByCodePoint[low].byte;
}

Utf8Character DecodeUtf8(std::string_view text) { return Decode(text); }

// Eight bytes at a time: most texts and names are all ASCII.
std::size_t AsciiPrefixLength(std::string_view text)
{
    // A name of 8 to 16 bytes, as nearly every name is, takes two words
    // that overlap.
    if (text.size() >= sizeof(std::uint64_t) && text.size() <= 2 * sizeof(std::uint64_t)) {
        // For 12 bytes the words cover 0 to 7 and 4 to 11. A top bit set in either survives the
        // "or"; the loops below then find where the run ends.
        std::uint64_t first, last;
        __builtin_memcpy(&first, text.data(), sizeof first);
        __builtin_memcpy(&last, text.data() + text.size() - sizeof last, sizeof last);
        if (WordBytes::AllAscii(first | last))
            return text.size();
    }
    std::size_t length = 0;
    for (std::uint64_t word; length + sizeof word <= text.size(); length += sizeof word) {
        __builtin_memcpy(&word, text.data() + length, sizeof word);
        if (!WordBytes::AllAscii(word))
            break;
    }
    // Finds the exact end inside the word that stopped the loop, and takes the last bytes too few
    // for a word.
    while (length < text.size() && static_cast<unsigned char>(text[length]) < 0x80)
        ++length;
    return length;
}

bool IsUtf8(std::string_view text)
{
    // ASCII bytes are whole characters, so decoding starts on a character boundary after them. An
    // empty text counts as UTF-8.
    for (std::size_t at = AsciiPrefixLength(text); at < text.size();) {
        Utf8Character character = Decode(Slice(text, at, 4));
        if (character.status != Utf8Status::Valid)
            return false;
        at += character.length;
    }
    return true;
}

namespace {

constexpr bool IsC1Control(char32_t code_point) { return code_point >= 0x80 && code_point <= 0x9F; }

char Cp437CharOf(char32_t code_point)
{
    int byte = Cp437ByteOf(code_point);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

} // namespace

Text Cp437LineOf(std::string_view window, bool cut)
{
    Text cp437;
    bool beyond_ascii = false;
    for (std::size_t at = 0; at < window.size();) {
        Utf8Character character = Decode(Slice(window, at, 4));
        if (character.status == Utf8Status::Incomplete && cut)
            break;
        // One such character anywhere in the window discards what was converted so far, and the
        // line keeps its own bytes.
        if (character.status != Utf8Status::Valid || IsC1Control(character.code_point))
            return Text(window);
        beyond_ascii = beyond_ascii || character.code_point >= 0x80;
        // A full result does not end the loop: the rest of the window must still be judged, since
        // a bad byte after the 255th character changes the whole answer.
        if (cp437.size() < MaxTextLength) {
            char byte = Cp437CharOf(character.code_point);
            cp437.append(std::string_view(&byte, 1));
        }
        at += character.length;
    }
    // For pure ASCII both texts are the same. A character dropped from a cut window starts at byte
    // 1017 or later, far beyond the 255 kept here.
    return beyond_ascii ? cp437 : Text(window);
}

BoundedText<12> Cp437NameOf(std::string_view host_name)
{
    // Twelve ASCII bytes are the first 12 characters in both character
    // sets, and most names are ASCII.
    BoundedText<12> name;
    std::size_t count = host_name.size() < 12 ? host_name.size() : 12;
    // Most of all, a name's first 12 bytes are printable ASCII: looked at
    // eight at a time, the last eight overlapping the first.
    if (count >= 8 && IsPrintableAscii(host_name.data()) && IsPrintableAscii(host_name.data() + count - 8)) {
        name = Slice(host_name, 0, count);
        return name;
    }
    // Reached by names under eight bytes or with a control byte or a byte beyond ASCII among the
    // first 12. An empty name also returns here, as an empty text.
    if (AsciiPrefixLength(Slice(host_name, 0, count)) == count) {
        name = Slice(host_name, 0, count);
        ReplaceControlBytes(name.bytes, count);
        return name;
    }
    // The whole name is judged, not its first 12 bytes, which could end inside a character. "ä" as
    // C3 A4 becomes the one byte 0x84, but with a stray byte later in the name it stays two, "├ñ".
    bool utf8 = IsUtf8(host_name);
    for (std::size_t at = 0; at < host_name.size() && name.size() < 12;) {
        char byte = host_name[at];
        if (utf8) {
            // The status needs no test, as IsUtf8 has already accepted every sequence.
            Utf8Character character = Decode(Slice(host_name, at, 4));
            byte = Cp437CharOf(character.code_point);
            at += character.length;
        } else {
            ++at;
        }
        // Tested after the conversion, because ASCII control characters come through it unchanged.
        if (IsControlByte(byte))
            byte = '?';
        name.append(std::string_view(&byte, 1));
    }
    return name;
}

} // namespace mirvel
