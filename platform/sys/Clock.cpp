#include "platform/sys/Clock.h"

#include <ctime>

namespace velmor::sys {

uint64_t monotonicMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t tickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 60u + uint64_t(ts.tv_nsec) * 60u / 1000000000u;
}

void utcNow(int64_t& seconds, int32_t& nanoseconds)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    seconds = ts.tv_sec;
    nanoseconds = int32_t(ts.tv_nsec);
}

void refreshTimeZone()
{
    tzset();
}

LocalZone localZoneAt(int64_t utcSeconds)
{
    time_t t = time_t(utcSeconds);
    tm local{};
    if (!localtime_r(&t, &local))
        return {0, false};
    return {int32_t(local.tm_gmtoff), local.tm_isdst > 0};
}

}  // namespace velmor::sys
