// Where the disks are: a template that names each disk's image, block
// device or directory by its number, as printf names a number with "%d",
// "%02d" or "%4d". Everything else in it is literal.
#pragma once

#include <string>
#include <string_view>

namespace mirvel {

struct DiskPathTemplate {
    std::string before;     // the text in front of the number (its "~" already the home directory)
    std::string after;      // the text after it
    std::size_t width = 0;  // the least digits or blanks the number takes
    bool zero_fill = false; // the number is filled to width with zeros, else with blanks
};

// The template as typed, or the reason it is none (one conversion, %d with
// an optional 0 flag and width, is needed; a width above 20 makes no
// disk's name). A leading "~" alone or before "/" is home, the home
// directory; without one, it is a bad value too.
struct DiskPathParse {
    DiskPathTemplate path_template;
    std::string problem; // empty when the template is good
};
DiskPathParse ParseDiskPathTemplate(std::string_view typed, std::string_view home);

// The host path of disk's image or directory.
std::string DiskPathOf(const DiskPathTemplate& path_template, unsigned disk);

} // namespace mirvel
