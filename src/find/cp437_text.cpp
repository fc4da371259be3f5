#include "find/cp437_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/ascii.h"
#include "text/cp437.h"
#include "text/text_helpers.h"

namespace {

// Each byte's UTF-8 glyph, at most three bytes, looked up once.
struct Glyph {
    unsigned char length = 0;
    char bytes[LongestGlyph] = {};
};

const std::array<Glyph, 256> Glyphs = [] {
    std::array<Glyph, 256> glyphs {};
    for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
        std::string_view utf8 = Cp437ByteAsUtf8(static_cast<unsigned char>(byte));
        glyphs[byte].length = static_cast<unsigned char>(utf8.size());
        std::memcpy(glyphs[byte].bytes, utf8.data(), utf8.size());
    }
    return glyphs;
}();

} // namespace

// Sixteen bytes at a time with the compiler's vector types (SSE2 on
// x86-64, NEON on ARM).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

bool AllPrintableAscii(const Bytes16& bytes)
{
    auto printable = (bytes >= 0x20) & (bytes < 0x7F);
    std::uint64_t halves[2];
    std::memcpy(halves, &printable, sizeof halves);
    return (halves[0] & halves[1]) == ~std::uint64_t {0};
}

// A field of 4 to 16 bytes that is all printable ASCII, as two words that
// overlap in its middle: most fields of an entry are that short. False,
// with nothing written, for any other.
bool WroteShortAscii(char* into, std::string_view bytes)
{
    std::size_t size = bytes.size();
    std::uint64_t first, last;
    if (size >= 8 && size <= 16) {
        std::memcpy(&first, bytes.data(), 8);
        std::memcpy(&last, bytes.data() + size - 8, 8);
        if (!AllPrintableAscii(first) || !AllPrintableAscii(last))
            return false;
        std::memcpy(into, &first, 8);
        std::memcpy(into + size - 8, &last, 8);
        return true;
    }
    if (size >= 4 && size < 8) {
        std::uint32_t low, high;
        std::memcpy(&low, bytes.data(), 4);
        std::memcpy(&high, bytes.data() + size - 4, 4);
        if (!AllPrintableAscii(std::uint64_t {low} | std::uint64_t {high} << 32))
            return false;
        std::memcpy(into, &low, 4);
        std::memcpy(into + size - 4, &high, 4);
        return true;
    }
    return false;
}

char* WriteCp437AsUtf8(char* into, std::string_view bytes)
{
    if (WroteShortAscii(into, bytes))
        return into + bytes.size();
    const char* from = bytes.data();
    const char* end = from + bytes.size();
    // Most of a catalogue is printable ASCII, which is its own UTF-8: it
    // goes on sixteen bytes, then eight at a time.
    while (end - from >= 16) {
        Bytes16 block;
        std::memcpy(&block, from, sizeof block);
        if (!AllPrintableAscii(block))
            break;
        std::memcpy(into, from, sizeof block);
        into += sizeof block;
        from += sizeof block;
    }
    // The rest of a long text whose bytes so far were all ASCII, as its last
    // sixteen: those of them already passed are written again, the same.
    if (from != end && end - from < 16 && bytes.size() >= 16) {
        const auto rest = end - from;
        Bytes16 block;
        std::memcpy(&block, end - 16, sizeof block);
        if (AllPrintableAscii(block)) {
            std::memcpy(into - (16 - rest), &block, sizeof block);
            return into + rest;
        }
    }
    while (from < end) {
        std::uint64_t word;
        if (end - from >= 8 && (std::memcpy(&word, from, 8), AllPrintableAscii(word))) {
            std::memcpy(into, &word, 8);
            into += 8;
            from += 8;
            continue;
        }
        auto byte = static_cast<unsigned char>(*from++);
        if (byte >= 0x20 && byte < 0x7F) {
            *into++ = static_cast<char>(byte);
            continue;
        }
        const Glyph& glyph = Glyphs[byte];
        // Always as many bytes as the longest glyph, then only its own on.
        std::memcpy(into, glyph.bytes, LongestGlyph);
        into += glyph.length;
    }
    return into;
}

void AppendCp437AsUtf8(std::string& out, std::string_view bytes)
{
    std::size_t at = out.size();
    out.resize(at + LongestGlyph * bytes.size() + WriteSlack);
    char* end = WriteCp437AsUtf8(out.data() + at, bytes);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& unmatched)
{
    cp437.clear();
    for (std::size_t at = 0; at < utf8.size();) {
        Utf8Character character = DecodeUtf8(utf8.substr(at));
        if (character.status != Utf8Status::Valid) {
            unmatched.assign(1, utf8[at]);
            return false;
        }
        // ASCII, a typed control character included, stands for itself, as
        // on the keyboard; a control byte's screen glyph, as mirvel-find
        // shows it, stands for that byte.
        std::string_view typed = utf8.substr(at, character.length);
        int byte = Cp437ByteOf(character.code_point);
        for (int control = 1; byte < 0 && control < 0x80; control = control == 0x1F ? 0x7F : control + 1) {
            if (Cp437ByteAsUtf8(static_cast<unsigned char>(control)) == typed)
                byte = control;
        }
        if (byte < 0) {
            unmatched = typed;
            return false;
        }
        cp437.push_back(static_cast<char>(byte));
        at += character.length;
    }
    return true;
}

std::string UpperCased(std::string_view bytes)
{
    std::string upper(bytes);
    UpperInPlace(upper.data(), upper.size());
    return upper;
}
