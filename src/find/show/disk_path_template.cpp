/*
 * Splits a typed template around its one number conversion, and later joins the two literal parts
 * around a disk's number. ParseDiskPathTemplate tries ConversionAt at each "%", keeps the fill and
 * width of the first conversion and counts the others; DiskPathOf then pads and inserts the number
 * without parsing again. A result is fit for DiskPathOf only when problem is empty, since fill and
 * width are stored before the last checks.
 */
#include "find/show/disk_path_template.h"

#include <fmt/format.h>

#include "text/ascii.h"

namespace mirvel {

namespace {

constexpr std::size_t WidestNumber = 20;

// The conversion that starts at at ("%d", "%05d", "%3d"): its length, or 0
// where the "%" starts none, and then it is literal.
std::size_t ConversionAt(std::string_view text, std::size_t at, bool& zero_fill, std::size_t& width)
{
    std::size_t end = at + 1;
    zero_fill = end < text.size() && text[end] == '0';
    if (zero_fill)
        ++end;
    std::size_t digits = end;
    while (end < text.size() && IsAsciiDigit(text[end]))
        ++end;
    // A second 0 after the flag is no width: "%00d" is literal.
    if (end > digits && text[digits] == '0')
        return 0;
    if (end >= text.size() || text[end] != 'd')
        return 0;
    width = 0;
    // Stopping once the width passes WidestNumber keeps a long run of digits from overflowing:
    // "%99999d" stops at 99, which the caller refuses.
    for (std::size_t i = digits; i < end && width <= WidestNumber; ++i)
        width = width * 10 + static_cast<std::size_t>(text[i] - '0');
    return end + 1 - at;
}

} // namespace

DiskPathParse ParseDiskPathTemplate(std::string_view typed, std::string_view home)
{
    DiskPathParse parse;
    if (typed.empty()) {
        parse.problem = "an empty value";
        return parse;
    }
    // The home directory goes in front of the parsed text, so that a "%" in
    // its name stays literal.
    std::string_view text = typed;
    std::string_view home_part;
    if (typed[0] == '~' && (typed.size() == 1 || typed[1] == '/')) {
        if (home.empty()) {
            parse.problem = "it begins with ~, and HOME is not set";
            return parse;
        }
        home_part = home;
        // Only the "~" is dropped: with home "/home/u", "~/d%02d.img" gives before "/home/u/d" and
        // after ".img".
        text = typed.substr(1);
    }
    std::size_t conversions = 0, start = 0, length = 0;
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        bool zero_fill = false;
        std::size_t width = 0;
        std::size_t taken = ConversionAt(text, at, zero_fill, width);
        if (taken == 0)
            continue;
        if (++conversions == 1) {
            start = at;
            length = taken;
            parse.path_template.zero_fill = zero_fill;
            parse.path_template.width = width;
        }
        // Moves onto the "d", so that the search resumes behind the conversion. A rejected "%" is
        // passed by one character only, so "%%d" is a literal "%" and then a conversion.
        at += taken - 1;
    }
    if (conversions != 1) {
        parse.problem = fmt::format("the disk's number must stand in it once, as %d (or %02d, %4d), and it "
                                    "holds {}",
            conversions == 0 ? "none" : fmt::format("{} such conversions", conversions));
        return parse;
    }
    if (parse.path_template.width > WidestNumber) {
        parse.problem = fmt::format("a number is at most {} characters wide", WidestNumber);
        return parse;
    }
    parse.path_template.before = std::string(home_part) + std::string(text.substr(0, start));
    parse.path_template.after = text.substr(start + length);
    return parse;
}

std::string DiskPathOf(const DiskPathTemplate& path_template, unsigned disk)
{
    std::string number = fmt::format("{}", disk);
    // The width is a minimum: disk 7 under "%03d" becomes "007", and disk 123 under "%02d" stays
    // "123".
    if (number.size() < path_template.width)
        number.insert(0, path_template.width - number.size(), path_template.zero_fill ? '0' : ' ');
    return path_template.before + number + path_template.after;
}

} // namespace mirvel
