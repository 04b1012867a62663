// Time zones: names of the system's time-zone database and the POSIX TZ rule
// strings that describe a zone's offsets and daylight-saving changes.
//
// A zone name is outside input that becomes a path below the zone directory,
// so only names made of the characters zone names use, in components that
// cannot climb out of the directory, are valid. The rule of a named zone is
// the POSIX TZ string that ends every TZif file of version 2 or later.
//
// All functions are thread-safe; a TimeZoneRule is a value.
#pragma once

#include "ovtypes.h"
#include <string>

// Room for a rule text with its terminator.
#define TIME_ZONE_RULE_SIZE 128

// Whether the UTF-8 text has the form of a zone name: components of letters,
// digits and "_-+." separated by single "/", none starting with "." or "-",
// not absolute, at most 255 bytes.
bool IsValidTimeZoneName(const char *name);

// The rule text of the named zone from the system's time-zone database,
// copied into rule (size bytes with the terminator). False for an invalid or
// unknown name, a file that is not TZif of version 2 or later, a zone
// without rule or a rule that does not fit.
bool ResolveTimeZoneName(const char *name, char *rule, size_t size);
// The same, from the database in the given directory.
bool ResolveTimeZoneNameInDirectory(const char *directory, const char *name, char *rule, size_t size);

// One change between standard and daylight time: the day in one of the
// three POSIX forms, and the local time of day it happens at, in seconds
// (-167 to 167 hours, so a change may fall on a neighbouring day).
struct TimeZoneTransition
{
   enum class Form
   {
      JULIAN,         // Jn: day 1 to 365, 29 February never counted
      ZERO_BASED,     // n: day 0 to 365, 29 February counted in leap years
      MONTH_WEEK_DAY, // Mm.w.d: weekday (0 = Sunday) of week 1 to 5 (5 = last) of month 1 to 12
   };

   Form form = Form::MONTH_WEEK_DAY;
   int day = 0;
   int month = 0;
   int week = 0;
   int weekday = 0;
   int32_t time = 7200;

   bool operator==(const TimeZoneTransition &other) const = default;
};

// A parsed POSIX TZ rule: std offset [dst [offset] [,start[/time],end[/time]]].
// Names are three or more letters, or signs, letters and digits in angle
// brackets (<+03>). Offsets are kept as seconds east of UTC, the opposite
// sign of the text. A daylight name without offset is one hour ahead of
// standard time; without transitions it changes on the second Sunday of
// March and the first Sunday of November, as the C library does.
class TimeZoneRule
{
   std::string m_text;
   std::string m_standardName;
   std::string m_daylightName;
   int32_t m_standardOffset = 0;
   int32_t m_daylightOffset = 0;
   TimeZoneTransition m_daylightStart;
   TimeZoneTransition m_daylightEnd;
   bool m_valid = false;

 public:
   // Fills rule from text (UTF-8) and answers whether it is a valid rule of
   // fewer than TIME_ZONE_RULE_SIZE characters; on failure rule is invalid.
   static bool parse(const char *text, TimeZoneRule *rule);

   bool isValid() const { return m_valid; }
   // The rule as it was parsed.
   const char *getText() const { return m_text.c_str(); }
   const char *getStandardName() const { return m_standardName.c_str(); }
   int32_t getStandardOffset() const { return m_standardOffset; }
   bool hasDaylightTime() const { return !m_daylightName.empty(); }
   const char *getDaylightName() const { return m_daylightName.c_str(); }
   int32_t getDaylightOffset() const { return m_daylightOffset; }
   const TimeZoneTransition &getDaylightStart() const { return m_daylightStart; }
   const TimeZoneTransition &getDaylightEnd() const { return m_daylightEnd; }
};
