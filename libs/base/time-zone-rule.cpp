// POSIX TZ rule strings, with the extension of TZif files that lets the time
// of a change run from -167 to 167 hours.
#include "ovtimezone.h"
#include <cstring>

namespace
{

// ASCII only, whatever the locale says of other bytes.
bool IsLetter(char c)
{
   return ((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z'));
}

bool IsDigit(char c)
{
   return (c >= '0') && (c <= '9');
}

// Reads the rule from left to right; each reader answers false on text it
// cannot take, leaving the position where it stopped.
class RuleReader
{
   // Points into the caller's text, which must outlive the reader. The final zero is neither
   // letter, digit nor sign, so the reading loops stop there.
   const char *m_position;

 public:
   explicit RuleReader(const char *text) : m_position(text) {}

   bool atEnd() const { return *m_position == 0; }
   bool startsTransitions() const { return *m_position == ','; }

   bool skip(char c)
   {
      if (*m_position != c)
         return false;
      m_position++;
      return true;
   }

   bool startsName() const { return (*m_position == '<') || IsLetter(*m_position); }
   // The form in angle brackets also takes digits and signs, and the brackets are not part of the
   // name: "<+03>-3" gives "+03". Both forms need at least three characters.
   bool readName(std::string *name)
   {
      const char *start = m_position;
      if (skip('<'))
      {
         start = m_position;
         while (IsLetter(*m_position) || IsDigit(*m_position) || (*m_position == '+') || (*m_position == '-'))
            m_position++;
         name->assign(start, m_position - start);
         return (name->size() >= 3) && skip('>');
      }
      while (IsLetter(*m_position))
         m_position++;
      name->assign(start, m_position - start);
      return name->size() >= 3;
   }

   bool readNumber(int minimum, int maximum, int *value)
   {
      if (!IsDigit(*m_position))
         return false;
      int number = 0;
      while (IsDigit(*m_position))
      {
         number = number * 10 + (*m_position++ - '0');
         // Checked after each digit, so a long run of digits is refused before the int can
         // overflow: with a maximum of 24, "167" passes 1 and 16 and fails at 167.
         if (number > maximum)
            return false;
      }
      *value = number;
      return number >= minimum;
   }

   // [+-]hh[:mm[:ss]] in seconds, the sign as written.
   bool readDuration(int maximumHours, int32_t *seconds)
   {
      int sign = 1;
      if (!skip('+') && skip('-'))
         sign = -1;
      int hours, minutes = 0, secs = 0;
      if (!readNumber(0, maximumHours, &hours))
         return false;
      // A colon commits to a number after it: "5:" fails, while "5" keeps zero minutes and
      // seconds.
      if (skip(':') && (!readNumber(0, 59, &minutes) || (skip(':') && !readNumber(0, 59, &secs))))
         return false;
      *seconds = sign * (hours * 3600 + minutes * 60 + secs);
      return true;
   }

   // "M10.5.0/3" gives month 10, week 5, weekday 0 and a time of 10800 seconds. Without a slash
   // the time stays as a fresh TimeZoneTransition has it.
   bool readTransition(TimeZoneTransition *transition)
   {
      *transition = TimeZoneTransition();
      bool dayRead;
      if (skip('J'))
      {
         transition->form = TimeZoneTransition::Form::JULIAN;
         dayRead = readNumber(1, 365, &transition->day);
      }
      else if (skip('M'))
      {
         transition->form = TimeZoneTransition::Form::MONTH_WEEK_DAY;
         dayRead = readNumber(1, 12, &transition->month) && skip('.') && readNumber(1, 5, &transition->week) && skip('.') &&
                   readNumber(0, 6, &transition->weekday);
      }
      else
      {
         transition->form = TimeZoneTransition::Form::ZERO_BASED;
         dayRead = readNumber(0, 365, &transition->day);
      }
      return dayRead && (!skip('/') || readDuration(167, &transition->time));
   }
};

// The second Sunday of March and the first of November, at 02:00.
const TimeZoneTransition DEFAULT_DAYLIGHT_START{TimeZoneTransition::Form::MONTH_WEEK_DAY, 0, 3, 2, 0, 7200};
const TimeZoneTransition DEFAULT_DAYLIGHT_END{TimeZoneTransition::Form::MONTH_WEEK_DAY, 0, 11, 1, 0, 7200};

} // namespace

// The valid mark is set last, once the whole text has been taken; a failed parse never gets there,
// though names and offsets may already be filled in. The text must not point into rule, which is
// reset before the text is read.
bool TimeZoneRule::parse(const char *text, TimeZoneRule *rule)
{
   *rule = TimeZoneRule();
   if ((text == nullptr) || (strlen(text) >= TIME_ZONE_RULE_SIZE))
      return false;

   RuleReader reader(text);
   int32_t offsetWest;
   if (!reader.readName(&rule->m_standardName) || !reader.readDuration(24, &offsetWest))
      return false;
   // The text counts hours west of UTC as positive, the member counts east: "EST5" is read as
   // 18000 and stored as -18000.
   rule->m_standardOffset = -offsetWest;

   if (reader.startsName())
   {
      if (!reader.readName(&rule->m_daylightName))
         return false;
      rule->m_daylightOffset = rule->m_standardOffset + 3600;
      // When the text ends or a comma follows the name, daylight time stays one hour ahead of
      // standard time, -14400 for "EST5EDT"; anything else must be an offset of its own.
      if (!reader.atEnd() && !reader.startsTransitions())
      {
         if (!reader.readDuration(24, &offsetWest))
            return false;
         rule->m_daylightOffset = -offsetWest;
      }
      rule->m_daylightStart = DEFAULT_DAYLIGHT_START;
      rule->m_daylightEnd = DEFAULT_DAYLIGHT_END;
      // The defaults stand when no comma follows. After a comma both changes are required; one
      // alone fails.
      if (reader.skip(',') &&
          (!reader.readTransition(&rule->m_daylightStart) || !reader.skip(',') || !reader.readTransition(&rule->m_daylightEnd)))
         return false;
   }
   // Also refuses changes given without a daylight name, as in "EST5,M3.2.0,M11.1.0", since the
   // comma is still unread here.
   if (!reader.atEnd())
      return false;

   rule->m_text = text;
   rule->m_valid = true;
   return true;
}
