// Preloaded into the programs by the tests that pin the date: the wall
// clock reads MIRVEL_TEST_CLOCK ("YYYY-MM-DD HH:MM:SS", local time in the
// program's TZ, as the programs read the date back with localtime_r) and
// goes on from there at the real clock's pace. Only the wall clock's calls
// are answered; every other clock, and everything else, is the C library's.
// Without the variable the library changes nothing.
//
// A 32-bit target built with 64-bit time calls __clock_gettime64, __time64
// and __gettimeofday64 where older code calls clock_gettime, time and
// gettimeofday: both sets are answered. The build's 64-bit time and file
// offsets are taken back here so that the plain names keep their own ABI
// (with them, the headers would name the 64-bit calls so).
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The C library's 64-bit time records of a 32-bit target, as its
// __clock_gettime64 and __gettimeofday64 take them: 64-bit seconds, and the
// nanoseconds or microseconds in a long padded to 64 bits. On a 64-bit
// target they are the plain records.
struct Timespec64 {
    std::int64_t seconds;
    long nanoseconds;
#if __SIZEOF_LONG__ == 4
    int padding;
#endif
};
struct Timeval64 {
    std::int64_t seconds;
    std::int64_t microseconds;
};

using ClockCall = int (*)(clockid_t, timespec*);
using Clock64Call = int (*)(clockid_t, Timespec64*);
using TimeCall = time_t (*)(time_t*);
using Time64Call = std::int64_t (*)(std::int64_t*);
using DayTimeCall = int (*)(timeval*, void*);
using DayTime64Call = int (*)(Timeval64*, void*);
using MakeTime64Call = std::int64_t (*)(tm*);

ClockCall real_clock_gettime = nullptr;
Clock64Call real_clock_gettime64 = nullptr;
TimeCall real_time = nullptr;
Time64Call real_time64 = nullptr;
DayTimeCall real_gettimeofday = nullptr;
DayTime64Call real_gettimeofday64 = nullptr;

bool pinned = false;
std::int64_t pinned_seconds = 0; // the pinned moment, since the epoch
timespec started = {};           // the monotonic clock when the library loaded

template <typename Call>
Call Next(const char* name)
{
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// A test that asks for a date it cannot have is a broken test: it stops
// here rather than run on the real date.
[[noreturn]] void Refuse(const char* value)
{
    std::fprintf(stderr, "pinned_clock: MIRVEL_TEST_CLOCK='%s' is no local time 'YYYY-MM-DD HH:MM:SS'\n", value);
    std::_Exit(125);
}

// Looked up and worked out while the library loads, before the program
// reads any clock.
__attribute__((constructor)) void Pin()
{
    real_clock_gettime = Next<ClockCall>("clock_gettime");
    real_clock_gettime64 = Next<Clock64Call>("__clock_gettime64");
    real_time = Next<TimeCall>("time");
    real_time64 = Next<Time64Call>("__time64");
    real_gettimeofday = Next<DayTimeCall>("gettimeofday");
    real_gettimeofday64 = Next<DayTime64Call>("__gettimeofday64");

    const char* value = std::getenv("MIRVEL_TEST_CLOCK");
    if (value == nullptr)
        return;
    tm local = {};
    char rest = 0;
    if (std::sscanf(value, "%4d-%2d-%2d %2d:%2d:%2d%c", &local.tm_year, &local.tm_mon, &local.tm_mday, &local.tm_hour,
            &local.tm_min, &local.tm_sec, &rest) != 6)
        Refuse(value);
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1; // the zone's own rule for that day
    // A 32-bit target's own mktime stops at 2038; its 64-bit one does not.
    std::int64_t moment = -1;
    if (auto make_time64 = Next<MakeTime64Call>("__mktime64"))
        moment = make_time64(&local);
    else
        moment = std::mktime(&local);
    if (moment == -1 || real_clock_gettime == nullptr)
        Refuse(value);
    pinned_seconds = moment;
    real_clock_gettime(CLOCK_MONOTONIC, &started);
    pinned = true;
}

bool IsWallClock(clockid_t clock) { return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE; }

// The pinned moment plus the time since the library loaded.
void Now(std::int64_t& seconds, long& nanoseconds)
{
    timespec now = {};
    real_clock_gettime(CLOCK_MONOTONIC, &now);
    std::int64_t elapsed =
        (static_cast<std::int64_t>(now.tv_sec) - started.tv_sec) * 1000000000 + (now.tv_nsec - started.tv_nsec);
    seconds = pinned_seconds + elapsed / 1000000000;
    nanoseconds = static_cast<long>(elapsed % 1000000000);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int clock_gettime(clockid_t clock, timespec* moment)
{
    if (!pinned || !IsWallClock(clock))
        return real_clock_gettime(clock, moment);
    std::int64_t seconds = 0;
    Now(seconds, moment->tv_nsec);
    moment->tv_sec = static_cast<time_t>(seconds);
    return 0;
}

__attribute__((visibility("default"))) int __clock_gettime64(clockid_t clock, Timespec64* moment)
{
    if (!pinned || !IsWallClock(clock)) {
        if (real_clock_gettime64 == nullptr) {
            errno = ENOSYS;
            return -1;
        }
        return real_clock_gettime64(clock, moment);
    }
    *moment = {};
    Now(moment->seconds, moment->nanoseconds);
    return 0;
}

__attribute__((visibility("default"))) time_t time(time_t* where)
{
    if (!pinned)
        return real_time(where);
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    Now(seconds, nanoseconds);
    if (where != nullptr)
        *where = static_cast<time_t>(seconds);
    return static_cast<time_t>(seconds);
}

__attribute__((visibility("default"))) std::int64_t __time64(std::int64_t* where)
{
    if (!pinned) {
        if (real_time64 == nullptr) {
            errno = ENOSYS;
            return -1;
        }
        return real_time64(where);
    }
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    Now(seconds, nanoseconds);
    if (where != nullptr)
        *where = seconds;
    return seconds;
}

__attribute__((visibility("default"))) int gettimeofday(timeval* moment, void* zone)
{
    if (!pinned)
        return real_gettimeofday(moment, zone);
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    Now(seconds, nanoseconds);
    moment->tv_sec = static_cast<time_t>(seconds);
    moment->tv_usec = static_cast<suseconds_t>(nanoseconds / 1000);
    return zone == nullptr ? 0 : real_gettimeofday(nullptr, zone);
}

__attribute__((visibility("default"))) int __gettimeofday64(Timeval64* moment, void* zone)
{
    if (!pinned || moment == nullptr) {
        if (real_gettimeofday64 == nullptr) {
            errno = ENOSYS;
            return -1;
        }
        return real_gettimeofday64(moment, zone);
    }
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    Now(seconds, nanoseconds);
    moment->seconds = seconds;
    moment->microseconds = nanoseconds / 1000;
    return zone == nullptr ? 0 : real_gettimeofday(nullptr, zone);
}

} // extern "C"
