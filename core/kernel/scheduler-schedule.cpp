// Schedules of recurrent tasks: five blank-separated fields (minute, hour,
// day of month, month, day of week), and for data collection items an
// optional sixth field of seconds, each a comma-separated list of "*",
// a number or a range "a-b", any of them optionally followed by "/step".
// Day of week runs 0-7 with both 0 and 7 for Sunday. As usual for such
// schedules, when both day fields are restricted a day matching either one
// matches.
#include "scheduler-internal.h"

#include <cwchar>
#include <cwctype>

namespace
{
struct FieldRange
{
   int min;
   int max;
};

constexpr FieldRange FIELD_RANGES[6] = {{0, 59}, {0, 23}, {1, 31}, {1, 12}, {0, 7}, {0, 59}};

// Reads a decimal number; false when there is none or it is too large.
bool ReadNumber(const wchar_t *&p, int *value)
{
   if (!iswdigit(*p))
      return false;
   int n = 0;
   while (iswdigit(*p))
   {
      n = n * 10 + (*p - L'0');
      if (n > 1000)
         return false;
      p++;
   }
   *value = n;
   return true;
}

// One list element; adds its values to the bit mask.
bool ParseElement(const wchar_t *&p, FieldRange range, uint64_t *mask)
{
   int first, last;
   if (*p == L'*')
   {
      p++;
      first = range.min;
      last = range.max;
   }
   else
   {
      if (!ReadNumber(p, &first))
         return false;
      last = first;
      if (*p == L'-')
      {
         p++;
         if (!ReadNumber(p, &last))
            return false;
      }
   }
   int step = 1;
   if (*p == L'/')
   {
      p++;
      if (!ReadNumber(p, &step) || (step == 0))
         return false;
   }
   if ((first < range.min) || (last > range.max) || (first > last))
      return false;
   for (int v = first; v <= last; v += step)
      *mask |= UINT64_C(1) << v;
   return true;
}

// A field ends at a blank or the end of text; a field starting with "*"
// (also "*/n") does not restrict the day.
bool ParseField(const wchar_t *&p, FieldRange range, uint64_t *mask, bool *restricted)
{
   *mask = 0;
   *restricted = (p[0] != L'*');
   while (true)
   {
      if (!ParseElement(p, range, mask))
         return false;
      if (*p != L',')
         break;
      p++;
   }
   return (*p == 0) || iswspace(*p);
}

struct ParsedSchedule
{
   uint64_t masks[6];
   bool restricted[6];
   bool hasSeconds;
};

bool ParseSchedule(const wchar_t *schedule, ParsedSchedule *parsed, bool secondsAllowed = false)
{
   if (schedule == nullptr)
      return false;
   const wchar_t *p = schedule;
   for (int i = 0; i < 5; i++)
   {
      while (iswspace(*p))
         p++;
      if (!ParseField(p, FIELD_RANGES[i], &parsed->masks[i], &parsed->restricted[i]))
         return false;
   }
   while (iswspace(*p))
      p++;
   parsed->hasSeconds = secondsAllowed && (*p != 0);
   if (parsed->hasSeconds && !ParseField(p, FIELD_RANGES[5], &parsed->masks[5], &parsed->restricted[5]))
      return false;
   while (iswspace(*p))
      p++;
   if (*p != 0)
      return false;
   if (parsed->masks[4] & (UINT64_C(1) << 7))
      parsed->masks[4] |= 1;
   return true;
}

bool Has(uint64_t mask, int value)
{
   return (mask & (UINT64_C(1) << value)) != 0;
}

bool MatchesMinute(const ParsedSchedule &s, const struct tm &localTime)
{
   if (!Has(s.masks[0], localTime.tm_min) || !Has(s.masks[1], localTime.tm_hour) || !Has(s.masks[3], localTime.tm_mon + 1))
      return false;
   bool dayOfMonth = Has(s.masks[2], localTime.tm_mday);
   bool dayOfWeek = Has(s.masks[4], localTime.tm_wday);
   if (s.restricted[2] && s.restricted[4])
      return dayOfMonth || dayOfWeek;
   return dayOfMonth && dayOfWeek;
}
} // namespace

bool IsValidSchedule(const wchar_t *schedule)
{
   ParsedSchedule parsed;
   return ParseSchedule(schedule, &parsed);
}

bool MatchSchedule(const wchar_t *schedule, const struct tm &localTime)
{
   ParsedSchedule s;
   return ParseSchedule(schedule, &s) && MatchesMinute(s, localTime);
}

bool MatchScheduleWithSeconds(const wchar_t *schedule, bool *withSeconds, const struct tm *localTime, time_t)
{
   ParsedSchedule s;
   *withSeconds = false;
   if (!ParseSchedule(schedule, &s, true))
      return false;
   *withSeconds = s.hasSeconds;
   return MatchesMinute(s, *localTime) && (!s.hasSeconds || Has(s.masks[5], localTime->tm_sec));
}
