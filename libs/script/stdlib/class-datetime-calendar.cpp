// Keeping a "DateTime" object's time and calendar fields in agreement.
#include "native-time.h"
#include <ovsl-datetime.h>
#include <climits>
#include <cstring>

// Years since 1900 beyond this would make the full year overflow an int32.
static const int MAX_YEARS_SINCE_1900 = INT_MAX - 1900;

static void SetEpochFields(struct tm *fields)
{
   memset(fields, 0, sizeof(struct tm));
   fields->tm_mday = 1;
   fields->tm_year = 70;
   fields->tm_wday = 4;
}

OVSL_DateTime::OVSL_DateTime(int64_t t, bool inUtc) : time(t), utc(inUtc), timeCurrent(true)
{
   updateFields();
}

void OVSL_DateTime::updateFields()
{
   time_t t = static_cast<time_t>(time);
   struct tm converted;
   bool converts = utc ? (gmtime_r(&t, &converted) != nullptr) : (localtime_r(&t, &converted) != nullptr);
   if (converts && converted.tm_year <= MAX_YEARS_SINCE_1900)
      fields = converted;
   else
      SetEpochFields(&fields);
}

// Whole years carried out of the month by floor division: month -1 is
// December of the year before.
static int64_t CarriedYears(int month)
{
   return (month >= 0) ? month / 12 : -((11 - static_cast<int64_t>(month)) / 12);
}

void OVSL_DateTime::updateTime()
{
   if (timeCurrent)
      return;
   // The full year must fit an int32, as it must when the fields are made
   // from a time; otherwise the time would stand for a date the fields
   // could never show.
   int64_t years = CarriedYears(fields.tm_mon);
   int64_t yearsSince1900 = fields.tm_year + years;
   if (yearsSince1900 + 1900 < INT_MIN || yearsSince1900 > MAX_YEARS_SINCE_1900)
   {
      time = -1;
   }
   else
   {
      fields.tm_year = static_cast<int>(yearsSince1900);
      fields.tm_mon = static_cast<int>(fields.tm_mon - years * 12);
      time = utc ? timegm(&fields) : mktime(&fields);
   }
   timeCurrent = true;
   updateFields();
}

// The zone of a UTC object shows as "UTC" rather than the platform's "GMT".
// "%%" stays a literal percent sign, so "%%Z" is not a zone.
static String UtcPattern(const wchar_t *pattern)
{
   StringBuffer result;
   for (const wchar_t *p = pattern; *p != 0; p++)
   {
      if (*p != L'%' || p[1] == 0)
      {
         result.append(*p);
         continue;
      }
      p++;
      if (*p == L'Z')
         result.append(L"UTC");
      else if (*p == L'z')
         result.append(L"+0000");
      else
         result.append(L'%').append(*p);
   }
   return String(std::move(result));
}

String OVSL_DateTime::format(const wchar_t *pattern)
{
   updateTime();
   if (pattern == nullptr || *pattern == 0)
      pattern = utc ? L"%a %b %d %Y %H:%M:%S UTC" : L"%a %b %d %Y %H:%M:%S %Z";
   String text;
   bool fits = utc ? FormatTimeFields(UtcPattern(pattern), fields, &text) : FormatTimeFields(pattern, fields, &text);
   return fits ? text : String();
}
