#include "find/cp437_text.h"

#include "text/cp437.h"

void AppendCp437AsUtf8(std::string& out, std::string_view bytes)
{
    // Printable ASCII is itself, and most of a catalogue is: it goes on in
    // runs, the other bytes one glyph at a time.
    auto printable = [](char byte) {
        auto code = static_cast<unsigned char>(byte);
        return code >= 0x20 && code < 0x7F;
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t run = at;
        while (run < bytes.size() && printable(bytes[run]))
            ++run;
        out.append(bytes.substr(at, run - at));
        if (run < bytes.size())
            out.append(Cp437ByteAsUtf8(static_cast<unsigned char>(bytes[run++])));
        at = run;
    }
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
