#include <ctime>

#include "io/platform_services.h"

CalendarDate TodaysDate()
{
    std::time_t now = std::time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    return CalendarDate {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

Text DateStamp() { return DateStampOf(TodaysDate()); }
