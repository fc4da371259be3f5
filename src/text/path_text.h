// A path as the program builds it, in DOS form.
//
// On DOS a path could not be longer than the 79 characters a file name
// holds, so its cut never changed which file was meant. Host paths are
// longer, and a cut there would silently name another file. A path text
// therefore holds the largest text, 255 characters, and a longer path is
// never cut into a shorter one: it is kept marked as too long, and every
// operation on it fails as the host fails a name that is too long.
#pragma once

#include <string_view>

#include "text/bounded_text.h"

namespace mirvel {

struct PathText {
    Text text;             // the whole path when it fits, and a meaningless cut when not
    bool too_long = false; // the path did not fit: it names no file at all

    constexpr PathText() = default;
    constexpr PathText(std::string_view path) { append(path); }
    constexpr PathText(const char* path) { append(path); }

    constexpr operator std::string_view() const { return text; }
    constexpr bool empty() const { return text.empty() && !too_long; }

    constexpr PathText& append(std::string_view part)
    {
        if (text.size() + part.size() > MaxTextLength)
            too_long = true;
        text.append(part);
        return *this;
    }
    constexpr PathText& append(const char* part) { return append(std::string_view(part)); }
    constexpr PathText& append(const PathText& part)
    {
        too_long = too_long || part.too_long;
        return append(part.text.view());
    }
};

// Joins the parts of a path; the result is too long when any part is, or
// when together they do not fit.
template <typename... Parts>
constexpr PathText JoinPath(const PathText& first, const Parts&... parts)
{
    PathText joined = first;
    (joined.append(parts), ...);
    return joined;
}

} // namespace mirvel
