// Whether the user's locale, as its environment variables name it, takes
// UTF-8. Decided from the values alone, never from which locales are
// installed, so the answer is the same on every machine.
#pragma once

#include <string_view>

#include "text/ascii.h"

namespace mirvel {

// True when value names UTF-8: it holds "UTF-8" or "utf8", in any case.
constexpr bool NamesUtf8(std::string_view value)
{
    for (std::string_view spelling : {std::string_view("utf-8"), std::string_view("utf8")}) {
        for (std::size_t start = 0; start + spelling.size() <= value.size(); ++start) {
            std::size_t i = 0;
            while (i < spelling.size() && AsciiLower(value[start + i]) == spelling[i])
                ++i;
            if (i == spelling.size())
                return true;
        }
    }
    return false;
}

// The character set is that of the first of LC_ALL, LC_CTYPE and LANG that
// is set and not empty (a null pointer is a variable not set); with none,
// the C locale's, which is not UTF-8.
constexpr bool LocaleTakesUtf8(const char* lc_all, const char* lc_ctype, const char* lang)
{
    for (const char* value : {lc_all, lc_ctype, lang}) {
        if (value != nullptr && value[0] != '\0')
            return NamesUtf8(value);
    }
    return false;
}

} // namespace mirvel
