// A byte string with a fixed capacity that silently cuts what does not fit.
//
// Every text of the program is a BoundedText. The catalogue's fixed columns
// and the way over-long values are shortened follow from the capacities, so
// the cut happens here, in one place, on every assignment and every join.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace mirvel {

// The largest capacity; joins and function results use it.
inline constexpr std::size_t MaxTextLength = 255;

template <std::size_t Capacity>
struct BoundedText {
    static_assert(Capacity >= 1 && Capacity <= MaxTextLength);

    // Only the first length bytes are ever read, so the rest is left as it
    // is: a text costs what it holds, not its capacity.
    char bytes[Capacity];
    std::uint8_t length = 0;

    constexpr BoundedText() { }

    constexpr BoundedText(const BoundedText& other) { assign(other.view()); }
    constexpr BoundedText& operator=(const BoundedText& other) { return assign(other.view()); }

    // Texts are values: building one from any other text keeps what fits.
    constexpr BoundedText(std::string_view text) { assign(text); }
    constexpr BoundedText(const char* text) { assign(text); }

    template <std::size_t Other>
    constexpr BoundedText(const BoundedText<Other>& other)
    {
        assign(other);
    }

    constexpr BoundedText& operator=(std::string_view text) { return assign(text); }

    template <std::size_t Other>
    constexpr BoundedText& operator=(const BoundedText<Other>& other)
    {
        return assign(other);
    }

    constexpr operator std::string_view() const { return {bytes, length}; }
    constexpr std::string_view view() const { return {bytes, length}; }
    constexpr std::size_t size() const { return length; }
    constexpr bool empty() const { return length == 0; }

    // Appends what still fits and drops the rest.
    constexpr BoundedText& append(std::string_view text)
    {
        std::size_t room = Capacity - length;
        std::size_t taken = text.size() < room ? text.size() : room;
        CopyBytes(bytes + length, text.data(), taken);
        length = static_cast<std::uint8_t>(length + taken);
        return *this;
    }

private:
    constexpr BoundedText& assign(std::string_view text)
    {
        // The source may be this text itself, so copy before changing length.
        std::size_t taken = text.size() < Capacity ? text.size() : Capacity;
        CopyBytes(bytes, text.data(), taken);
        length = static_cast<std::uint8_t>(taken);
        return *this;
    }

    // Texts are copied for every piece of every line, so at run time the
    // copy is the library's, which moves many bytes at a time. The source
    // may overlap the target (a text assigned a slice of itself).
    static constexpr void CopyBytes(char* target, const char* source, std::size_t count)
    {
        if (std::is_constant_evaluated()) {
            for (std::size_t i = 0; i < count; ++i)
                target[i] = source[i];
        } else if (count > 0) {
            std::memmove(target, source, count);
        }
    }
};

// The type of temporaries, lines and function results.
using Text = BoundedText<MaxTextLength>;

template <std::size_t A, std::size_t B>
constexpr bool operator==(const BoundedText<A>& left, const BoundedText<B>& right)
{
    return left.view() == right.view();
}

template <std::size_t A>
constexpr bool operator==(const BoundedText<A>& left, std::string_view right)
{
    return left.view() == right;
}

// Joins any number of texts; the result holds at most 255 characters.
template <typename... Parts>
constexpr Text Join(const Parts&... parts)
{
    Text joined;
    (joined.append(std::string_view(parts)), ...);
    return joined;
}

// The count bytes of s from start (counted from 0), fewer at its end. Unlike
// string_view::substr it never throws, so the program needs no C++ runtime.
constexpr std::string_view Slice(std::string_view s, std::size_t start, std::size_t count = MaxTextLength)
{
    if (start >= s.size())
        return {};
    std::size_t left = s.size() - start;
    return {s.data() + start, count < left ? count : left};
}

// The characters from index (counted from 1) for count characters, stopping
// at the end of s. An index below 1 counts as 1, a negative count as 0.
constexpr Text SubText(std::string_view s, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count < 0)
        count = 0;
    std::size_t start = static_cast<std::size_t>(index) - 1;
    if (start >= s.size())
        return Text();
    return Text(Slice(s, start, static_cast<std::size_t>(count)));
}

// FindText at run time for a sub of two bytes or more. Lines are mostly
// letters and blanks, and the texts looked for in every first line mostly
// end in a mark (">", "#", ":") that a line seldom holds: the search runs
// from one place of that last byte to the next, and only there compares.
inline int FindTextByLastByte(std::string_view sub, std::string_view s)
{
    std::size_t last = sub.size() - 1;
    if (s.size() < sub.size())
        return 0;
    const char* end = s.data() + s.size();
    for (const char* at = s.data() + last;
         (at = static_cast<const char*>(std::memchr(at, sub[last], static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
        if (std::memcmp(at - last, sub.data(), last) == 0)
            return static_cast<int>(at - last - s.data()) + 1;
    }
    return 0;
}

// The position (from 1) of the first occurrence of sub in s, or 0.
constexpr int FindText(std::string_view sub, std::string_view s)
{
    if (s.empty() || sub.empty())
        return 0;
    if (!std::is_constant_evaluated() && sub.size() >= 2 && sub.back() != ' ')
        return FindTextByLastByte(sub, s);
    std::size_t found = s.find(sub);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

// The decimal digits of value, without leading zeros.
constexpr Text NumberText(std::uint32_t value)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    Text text;
    while (count > 0) {
        char digit = digits[--count];
        text.append(std::string_view(&digit, 1));
    }
    return text;
}

} // namespace mirvel
