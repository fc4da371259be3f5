#include "find/cp437_text.h"

#include <array>
#include <cstring>

#include "text/cp437.h"
#include "text/text_helpers.h"

namespace {

// Each byte's UTF-8 glyph, at most three bytes, looked up once.
struct Glyph {
    unsigned char length = 0;
    char bytes[3] = {};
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

void AppendCp437AsUtf8(std::string& out, std::string_view bytes)
{
    std::size_t at = out.size();
    out.resize(at + 3 * bytes.size());
    char* into = out.data() + at;
    for (char byte : bytes) {
        const Glyph& glyph = Glyphs[static_cast<unsigned char>(byte)];
        // Three bytes copied always, the length moved on: no branch.
        std::memcpy(into, glyph.bytes, 3);
        into += glyph.length;
    }
    out.resize(static_cast<std::size_t>(into - out.data()));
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
