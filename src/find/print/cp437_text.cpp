#include "find/print/cp437_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/ascii.h"
#include "text/cp437.h"
#include "text/text_helpers.h"

namespace mirvel {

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

// Two printable bytes watched for, where a format must escape them.
struct Watched {
    unsigned char first = 0;
    unsigned char second = 0;
};

// Bit i set when byte i of the sixteen is one to stop at: not printable
// ASCII, or watched.
template <bool Watch>
std::uint32_t StopBits(const Bytes16& bytes, const Watched& watched)
{
    if constexpr (Watch)
        return LaneBits(~PrintableLanes(bytes) | (bytes == watched.first) | (bytes == watched.second));
    return LaneBits(~PrintableLanes(bytes));
}

// Copies fewer than sixteen bytes in at most two overlapping pieces.
void CopyShort(char* into, const char* from, std::size_t count)
{
    if (count >= 8) {
        std::memcpy(into, from, 8);
        std::memcpy(into + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(into, from, 4);
        std::memcpy(into + count - 4, from + count - 4, 4);
    } else if (count > 0) {
        into[0] = from[0];
        into[count / 2] = from[count / 2];
        into[count - 1] = from[count - 1];
    }
}

// Always as many bytes as the longest glyph, then only its own on; a
// watched byte is noted.
template <bool Watch>
char* WriteGlyph(char* into, unsigned char byte, const Watched& watched, bool& seen)
{
    if constexpr (Watch)
        seen = seen || byte == watched.first || byte == watched.second;
    const Glyph& glyph = Glyphs[byte];
    std::memcpy(into, glyph.bytes, LongestGlyph);
    return into + glyph.length;
}

template <bool Watch>
char* WriteGlyphs(char* into, std::string_view bytes, const Watched& watched, bool& seen)
{
    const char* from = bytes.data();
    const char* const end = from + bytes.size();
    // Where the output has been the text itself since: after the last glyph.
    const char* same_since = from;
    // Most of a catalogue is printable ASCII, which is its own UTF-8: sixteen
    // bytes are written as they are and their printable start kept, then the
    // glyph of the byte after it.
    while (end - from >= 16) {
        Bytes16 block;
        std::memcpy(&block, from, sizeof block);
        std::memcpy(into, &block, sizeof block);
        const std::uint32_t stops = StopBits<Watch>(block, watched);
        if (stops == 0) {
            into += sizeof block;
            from += sizeof block;
            continue;
        }
        const auto plain = static_cast<std::size_t>(std::countr_zero(stops));
        into = WriteGlyph<Watch>(into + plain, static_cast<unsigned char>(from[plain]), watched, seen);
        from += plain + 1;
        same_since = from;
    }
    if (from == end)
        return into;
    // The rest of a long text is seen in its last sixteen bytes, those
    // already passed left out. Where it is plain, and what was passed
    // became itself, the sixteen are written again over their own; else a
    // run of plain bytes at a time. A short text goes byte by byte.
    if (bytes.size() >= 16) {
        Bytes16 block;
        std::memcpy(&block, end - 16, sizeof block);
        const auto passed = static_cast<unsigned>(16 - (end - from));
        std::uint32_t stops = StopBits<Watch>(block, watched) >> passed;
        if (stops == 0 && same_since <= end - 16) {
            std::memcpy(into - passed, &block, sizeof block);
            return into + (end - from);
        }
        while (from < end) {
            const auto rest = static_cast<std::size_t>(end - from);
            const auto plain =
                std::min<std::size_t>(static_cast<std::size_t>(std::countr_zero(stops | 1u << 16)), rest);
            CopyShort(into, from, plain);
            into += plain;
            from += plain;
            if (from == end)
                break;
            into = WriteGlyph<Watch>(into, static_cast<unsigned char>(*from++), watched, seen);
            stops >>= plain + 1;
        }
        return into;
    }
    while (from < end)
        into = WriteGlyph<Watch>(into, static_cast<unsigned char>(*from++), watched, seen);
    return into;
}

} // namespace

char* WriteCp437AsUtf8Slowly(char* into, std::string_view bytes)
{
    bool seen = false;
    return WriteGlyphs<false>(into, bytes, {}, seen);
}

char* WriteCp437AsUtf8Watching(char* into, std::string_view bytes, char first, char second, bool& seen)
{
    return WriteGlyphs<true>(
        into, bytes, {static_cast<unsigned char>(first), static_cast<unsigned char>(second)}, seen);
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

} // namespace mirvel
