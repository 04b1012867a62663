// Times as text: local and ISO 8601 timestamps written, timestamps parsed as ISO 8601 or
// seconds, and durations with unit suffixes.
#include "ovtext.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <string>

wchar_t *FormatTimestamp(time_t t, wchar_t *buffer)
{
   struct tm local;
   if (localtime_r(&t, &local) == nullptr || wcsftime(buffer, TIMESTAMP_TEXT_SIZE, L"%d.%m.%Y %H:%M:%S", &local) == 0)
      buffer[0] = 0;
   return buffer;
}

namespace
{
// The civil date of a day count since 1970-01-01 in the proleptic
// Gregorian calendar, by whole 400-year eras.
void CivilFromDays(int64_t days, int64_t *year, int *month, int *day)
{
   days += 719468;
   int64_t era = ((days >= 0) ? days : days - 146096) / 146097;
   int64_t dayOfEra = days - era * 146097;
   int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
   int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
   int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
   *day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
   *month = static_cast<int>((shiftedMonth < 10) ? shiftedMonth + 3 : shiftedMonth - 9);
   *year = yearOfEra + era * 400 + ((*month <= 2) ? 1 : 0);
}

char *PutDigits(char *out, int64_t value, int count)
{
   for (int i = count - 1; i >= 0; i--, value /= 10)
      out[i] = static_cast<char>('0' + value % 10);
   return out + count;
}

// "YYYY-MM-DDT" of the day last written on this thread with a year of four
// digits: answers write the times of one day after one another, and the
// date is the dearer half of a time.
struct DayText
{
   int64_t day = INT64_MIN;
   char text[11];
};
thread_local DayText t_lastDay;

// False for a year outside 1000..9999, which strftime writes instead.
bool SetLastDay(int64_t days)
{
   int64_t year;
   int month, day;
   CivilFromDays(days, &year, &month, &day);
   if (year < 1000 || year > 9999)
      return false;
   char *out = PutDigits(t_lastDay.text, year, 4);
   *out++ = '-';
   out = PutDigits(out, month, 2);
   *out++ = '-';
   out = PutDigits(out, day, 2);
   *out = 'T';
   t_lastDay.day = days;
   return true;
}

// "YYYY-MM-DDTHH:MM:SS" and, when fraction is not negative, ".mmm", then
// "Z", into text (ISO8601_TEXT_SIZE characters); the length written.
// Exports and answers write one per sample, so the digits are placed
// directly; years outside 1000..9999, which strftime writes without padding
// or cannot write, go through it.
size_t FormatUtc(char *text, int64_t seconds, int fraction)
{
   int64_t days = seconds / 86400;
   if (seconds % 86400 < 0)
      days--;
   int64_t secondOfDay = seconds - days * 86400;
   char *out = text;
   if ((days == t_lastDay.day) || SetLastDay(days))
   {
      memcpy(out, t_lastDay.text, sizeof(t_lastDay.text));
      out += sizeof(t_lastDay.text);
      out = PutDigits(out, secondOfDay / 3600, 2);
      *out++ = ':';
      out = PutDigits(out, secondOfDay / 60 % 60, 2);
      *out++ = ':';
      out = PutDigits(out, secondOfDay % 60, 2);
   }
   else
   {
      time_t t = static_cast<time_t>(seconds);
      struct tm utc;
      if (gmtime_r(&t, &utc) == nullptr)
         return 0;
      out += strftime(text, ISO8601_TEXT_SIZE - 6, "%Y-%m-%dT%H:%M:%S", &utc);
      if (out == text)
         return 0;
   }
   if (fraction >= 0)
   {
      *out++ = '.';
      out = PutDigits(out, fraction, 3);
   }
   *out++ = 'Z';
   return static_cast<size_t>(out - text);
}
} // namespace

size_t FormatISO8601TimestampTo(char *buffer, int64_t seconds)
{
   return FormatUtc(buffer, seconds, -1);
}

size_t FormatISO8601TimestampMsTo(char *buffer, int64_t milliseconds)
{
   // Floor division keeps times before 1970 on the right second.
   int64_t seconds = milliseconds / 1000;
   int64_t fraction = milliseconds % 1000;
   if (fraction < 0)
   {
      seconds--;
      fraction += 1000;
   }
   return FormatUtc(buffer, seconds, static_cast<int>(fraction));
}

std::string FormatISO8601Timestamp(int64_t seconds)
{
   char text[ISO8601_TEXT_SIZE];
   return std::string(text, FormatISO8601TimestampTo(text, seconds));
}

std::string FormatISO8601TimestampMs(int64_t milliseconds)
{
   char text[ISO8601_TEXT_SIZE];
   return std::string(text, FormatISO8601TimestampMsTo(text, milliseconds));
}

namespace
{
// Reads exactly count digits; false when any is missing.
bool ReadDigits(const char *&p, int count, int *value)
{
   *value = 0;
   for (int i = 0; i < count; i++, p++)
   {
      if (!isdigit(static_cast<unsigned char>(*p)))
         return false;
      *value = *value * 10 + (*p - '0');
   }
   return true;
}

bool ParseNumberOfSeconds(const char *text, int64_t *result)
{
   const char *p = text;
   if (*p == '-' || *p == '+')
      p++;
   if (*p == 0)
      return false;
   for (const char *d = p; *d != 0; d++)
      if (!isdigit(static_cast<unsigned char>(*d)))
         return false;
   char *end;
   errno = 0;
   long long value = strtoll(text, &end, 10);
   if (errno != 0)
      return false;
   *result = value;
   return true;
}

bool ParseIsoTime(const char *text, int64_t *result)
{
   const char *p = text;
   struct tm t = {};
   int year, month, day;
   if (!ReadDigits(p, 4, &year) || *p++ != '-' || !ReadDigits(p, 2, &month) || *p++ != '-' || !ReadDigits(p, 2, &day))
      return false;
   if (month < 1 || month > 12 || day < 1 || day > 31)
      return false;
   t.tm_year = year - 1900;
   t.tm_mon = month - 1;
   t.tm_mday = day;

   int offset = 0;
   if (*p == 'T' || *p == 't' || *p == ' ')
   {
      p++;
      int hour, minute, second = 0;
      if (!ReadDigits(p, 2, &hour) || *p++ != ':' || !ReadDigits(p, 2, &minute))
         return false;
      if (*p == ':')
      {
         p++;
         if (!ReadDigits(p, 2, &second))
            return false;
         if (*p == '.' || *p == ',')
         {
            p++;
            if (!isdigit(static_cast<unsigned char>(*p)))
               return false;
            while (isdigit(static_cast<unsigned char>(*p)))
               p++;
         }
      }
      if (hour > 23 || minute > 59 || second > 60)
         return false;
      t.tm_hour = hour;
      t.tm_min = minute;
      t.tm_sec = second;

      if (*p == 'Z' || *p == 'z')
      {
         p++;
      }
      else if (*p == '+' || *p == '-')
      {
         int sign = (*p++ == '-') ? -1 : 1;
         int offsetHours, offsetMinutes = 0;
         if (!ReadDigits(p, 2, &offsetHours))
            return false;
         if (*p == ':')
            p++;
         if (*p != 0 && !ReadDigits(p, 2, &offsetMinutes))
            return false;
         offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
      }
   }
   if (*p != 0)
      return false;

   struct tm check = t;
   time_t seconds = timegm(&t);
   // timegm normalises 31.02 into March; such a date is not a date.
   if (t.tm_mday != check.tm_mday || t.tm_mon != check.tm_mon)
      return false;
   *result = static_cast<int64_t>(seconds) - offset;
   return true;
}
} // namespace

int64_t ParseTimestamp(const char *text, int64_t defaultValue)
{
   if (text == nullptr)
      return defaultValue;
   int64_t result;
   if (ParseNumberOfSeconds(text, &result) || ParseIsoTime(text, &result))
      return result;
   return defaultValue;
}

// Seconds in the unit a letter names, 0 for no unit.
static uint64_t DurationUnit(wchar_t ch)
{
   static const struct
   {
      wchar_t letter;
      uint64_t seconds;
   } units[] = {{L's', 1}, {L'm', 60}, {L'h', 3600}, {L'd', 86400}, {L'w', 604800}};
   for (const auto &u : units)
      if (static_cast<wchar_t>(towlower(ch)) == u.letter)
         return u.seconds;
   return 0;
}

uint32_t ParseDuration(const wchar_t *text, uint32_t defaultValue)
{
   if (text == nullptr)
      return defaultValue;
   const wchar_t *p = text;
   while (iswspace(*p))
      p++;
   if (*p == 0)
      return defaultValue;

   uint64_t total = 0;
   while (*p != 0 && !iswspace(*p))
   {
      if (!iswdigit(*p))
         return defaultValue;
      uint64_t number = 0;
      for (; iswdigit(*p); p++)
      {
         number = number * 10 + (*p - L'0');
         if (number > UINT32_MAX)
            return defaultValue;
      }
      uint64_t unit = DurationUnit(*p);
      if (unit != 0)
         p++;
      else
         unit = 1;
      total += number * unit;
      if (total > UINT32_MAX)
         return defaultValue;
   }
   while (iswspace(*p))
      p++;
   return (*p == 0) ? static_cast<uint32_t>(total) : defaultValue;
}
