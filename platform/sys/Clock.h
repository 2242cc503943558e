#pragma once
// The system clocks and the local time zone, in place of TickCount, Microseconds,
// GetUTCDateTime and ReadLocation.
#include <cstdint>

namespace velmor::sys {

// Microseconds of the monotonic clock since the machine started.
uint64_t monotonicMicroseconds();

// Sixtieths of a second since the machine started.
uint64_t tickCount();

// The present UTC time: whole seconds since 1970-01-01 00:00 UTC and the nanoseconds beyond.
void utcNow(int64_t& seconds, int32_t& nanoseconds);

// Re-reads the time-zone setting (TZ and the system's zone).
void refreshTimeZone();

struct LocalZone {
    int32_t offsetEast;  // seconds east of UTC, daylight saving included
    bool daylightSaving;
};

// The local zone's offset and daylight-saving state at the given UTC time.
LocalZone localZoneAt(int64_t utcSeconds);

}  // namespace velmor::sys
