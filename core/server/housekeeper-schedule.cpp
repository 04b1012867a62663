// When the housekeeper runs: its configured start time "HH:MM", a part out of range read as 0, and
// the sleep until the next occurrence of that time.
#include "housekeeper-internal.h"

#include <ovlog.h>
#include <ovtime.h>

#include <cwchar>

// Parses a decimal part; anything outside 0..max is logged and read as 0.
static int ParseTimePart(const wchar_t *text, int max, const wchar_t *invalidMessage)
{
   wchar_t *end;
   long value = wcstol(text, &end, 10);
   if (value < 0 || value > max)
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, invalidMessage, text);
      return 0;
   }
   return static_cast<int>(value);
}

HousekeeperStartTime ParseHousekeeperStartTime(const wchar_t *text)
{
   wchar_t buffer[64];
   wcsncpy(buffer, text, 63);
   buffer[63] = 0;

   HousekeeperStartTime start = {0, 0};
   wchar_t *separator = wcschr(buffer, L':');
   if (separator != nullptr)
   {
      *separator = 0;
      start.minute = ParseTimePart(separator + 1, 59, L"Invalid minute value %ls");
   }
   start.hour = ParseTimePart(buffer, 23, L"Invalid hour value %ls");
   return start;
}

int GetSleepTime(int hour, int minute, time_t now)
{
   struct tm local = LocalTime(now);
   int secondsToday = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
   int target = hour * 3600 + minute * 60;
   return (target > secondsToday) ? target - secondsToday : 86400 - secondsToday + target;
}
