// Clock readings in milliseconds, wall clock and monotonic, and local time.
#include "ovtime.h"

int64_t GetCurrentTimeMs()
{
   struct timespec ts;
   clock_gettime(CLOCK_REALTIME, &ts);
   return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t GetMonotonicClockTime()
{
   struct timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct tm LocalTime(time_t t)
{
   struct tm result;
   localtime_r(&t, &result);
   return result;
}
