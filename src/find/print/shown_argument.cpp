/*
 * Builds a printable copy of a value one decoded character at a time, copying valid characters
 * that are not controls and escaping the rest byte by byte.
 */
#include "find/print/shown_argument.h"

#include <fmt/format.h>

#include "text/cp437.h"

namespace mirvel {

std::string ShownArgument(std::string_view value)
{
    std::string shown;
    for (std::size_t at = 0; at < value.size();) {
        Utf8Character character = DecodeUtf8(value.substr(at));
        bool control = character.code_point < 0x20 || (character.code_point >= 0x7F && character.code_point < 0xA0);
        if (character.status == Utf8Status::Valid && !control) {
            shown.append(value.substr(at, character.length));
            at += character.length;
        } else {
            // Only one byte is consumed, so U+0085 (C2 85) comes out as \xC2\x85.
            shown += fmt::format("\\x{:02X}", static_cast<unsigned char>(value[at]));
            ++at;
        }
    }
    return shown;
}

} // namespace mirvel
