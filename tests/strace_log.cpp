/*
 * Turns a strace log into a list of calls in log order, in one pass. Successful openat lines fill
 * a table from descriptor to path and flags, and later calls whose first argument is a number are
 * looked up in it.
 */
#include "strace_log.h"

#include <map>
#include <regex>
#include <sstream>
#include <utility>

namespace mirvel {

namespace test_support {

std::vector<TracedCall> ParseStraceLog(const std::string& log)
{
    std::vector<TracedCall> traced;
    std::map<int, std::pair<std::string, std::string>> open_paths;
    std::istringstream lines(log);
    const std::regex any_call(R"re(^\d+\s+(\w+)\()re");
    const std::regex open_call(R"re(openat\((AT_FDCWD|\d+), "([^"]*)", ([A-Z_|]+).*\) = (-?\d+))re");
    const std::regex fd_call(R"re(^\d+\s+\w+\((\d+)[,)])re");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, any_call))
            continue;
        // Copied out here because the next regex_search overwrites match.
        std::string name = match[1];
        if (name == "openat" && std::regex_search(line, match, open_call)) {
            // A name opened through a directory handle is put in that directory.
            std::string path = match[2];
            // If descriptor 3 was opened as "disk", openat(3, "M.TXT", ...) is recorded as
            // "disk/M.TXT".
            if (match[1] != "AT_FDCWD")
                path = open_paths[std::stoi(match[1])].first + "/" + path;
            int fd = std::stoi(match[4]);
            // A failed open is still listed, with its negative result as fd, but names no
            // descriptor. A reused number takes the newer file.
            if (fd >= 0)
                open_paths[fd] = {path, match[3]};
            traced.push_back({name, fd, path, match[3]});
        } else if (name != "openat" && std::regex_search(line, match, fd_call)) {
            int fd = std::stoi(match[1]);
            auto opened = open_paths.count(fd) ? open_paths[fd] : std::pair<std::string, std::string>();
            traced.push_back({name, fd, opened.first, opened.second});
        } else {
            traced.push_back({name, -1, "", ""});
        }
    }
    return traced;
}

} // namespace test_support

} // namespace mirvel
