// Clocks of the process. Wall-clock time is for time stamps that people and
// the database read; the monotonic clock is for intervals and deadlines,
// which must not jump when the system time is set. Thread-safe.
#pragma once

#include "ovtypes.h"
#include <ctime>

// Milliseconds since 1970 (UTC) from the system clock.
int64_t GetCurrentTimeMs();

// Milliseconds of a clock that only moves forward (time since the host started).
int64_t GetMonotonicClockTime();

// Broken-down local time of a time stamp in seconds since 1970.
struct tm LocalTime(time_t t);

// A point in time in milliseconds since 1970 (UTC), as collected values
// carry it; 0 is "no time".
class Timestamp
{
 public:
   constexpr Timestamp() : m_ms(0) {}
   static constexpr Timestamp fromMilliseconds(int64_t ms) { return Timestamp(ms); }
   static constexpr Timestamp fromTime(time_t t) { return Timestamp(static_cast<int64_t>(t) * 1000); }
   static Timestamp now() { return Timestamp(GetCurrentTimeMs()); }

   constexpr int64_t asMilliseconds() const { return m_ms; }
   constexpr time_t asTime() const { return static_cast<time_t>(m_ms / 1000); }
   constexpr bool isNull() const { return m_ms == 0; }

   constexpr bool operator==(const Timestamp &other) const { return m_ms == other.m_ms; }
   constexpr bool operator!=(const Timestamp &other) const { return m_ms != other.m_ms; }
   constexpr bool operator<(const Timestamp &other) const { return m_ms < other.m_ms; }
   constexpr bool operator>(const Timestamp &other) const { return m_ms > other.m_ms; }

 private:
   explicit constexpr Timestamp(int64_t ms) : m_ms(ms) {}

   int64_t m_ms;
};
