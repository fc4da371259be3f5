#include <ctime>

#include "io/platform_services.h"

namespace mirvel {

namespace {

// The last stamp made, and the second it was made for.
std::time_t stamped_at = -1;
Text stamp;

CalendarDate DateAt(std::time_t moment)
{
    struct tm local = {};
    localtime_r(&moment, &local);
    return CalendarDate {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

} // namespace

CalendarDate TodaysDate() { return DateAt(std::time(nullptr)); }

Text DateStamp()
{
    // Every entry of a listing takes its year from here: the clock is read
    // each time, and the date worked out again only when the second is new.
    std::time_t now = std::time(nullptr);
    if (now != stamped_at || stamp.empty()) {
        stamp = DateStampOf(DateAt(now));
        stamped_at = now;
    }
    return stamp;
}

} // namespace mirvel
