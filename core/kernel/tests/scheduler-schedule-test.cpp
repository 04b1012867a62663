// Schedules of recurrent tasks against broken-down local times.
#include "../scheduler-internal.h"
#include "core-db-environment.h"

namespace
{
// A point in time as a schedule sees it, without a year. The weekday is given and not worked out,
// so it need not agree with the date.
struct Minute
{
   int month; // 1-12
   int day;
   int weekday; // 0 = Sunday
   int hour;
   int minute;
};

// Months go from 1-12 to the 0-11 of struct tm, so 7 becomes 6. The fields left out, the seconds
// among them, stay zero.
struct tm ToTm(Minute m)
{
   struct tm t = {};
   t.tm_mon = m.month - 1;
   t.tm_mday = m.day;
   t.tm_wday = m.weekday;
   t.tm_hour = m.hour;
   t.tm_min = m.minute;
   return t;
}

TEST(Schedule, MatchesTheMinutesItNames)
{
   // A row is the schedule, then month, day, weekday, hour and minute. For example "10-20/5" names
   // the minutes 10, 15 and 20, so 15 matches and 16 does not, and weekday 7 means Sunday just as
   // 0 does.
   struct Case
   {
      const wchar_t *schedule;
      Minute at;
      bool matches;
   } cases[] = {
       {L"* * * * *", {7, 4, 2, 13, 37}, true},
       {L"*/5 * * * *", {7, 4, 2, 13, 35}, true},
       {L"*/5 * * * *", {7, 4, 2, 13, 36}, false},
       {L"0 12 * * *", {7, 4, 2, 12, 0}, true},
       {L"0 12 * * *", {7, 4, 2, 12, 1}, false},
       {L"0 12 * * *", {7, 4, 2, 13, 0}, false},
       {L"5 * * * *", {7, 4, 2, 7, 5}, true},
       {L"30 0 * * *", {7, 4, 2, 0, 30}, true},
       {L"0 */4 * * *", {7, 4, 2, 8, 0}, true},
       {L"0 */4 * * *", {7, 4, 2, 9, 0}, false},
       {L"0 0 1 * *", {7, 1, 2, 0, 0}, true},
       {L"0 0 1 * *", {7, 2, 3, 0, 0}, false},
       {L"0 9 * * 1-5", {7, 6, 1, 9, 0}, true},
       {L"0 9 * * 1-5", {7, 5, 0, 9, 0}, false},
       {L"0 9 * * 7", {7, 5, 0, 9, 0}, true},
       {L"0,30 * * 2 *", {2, 5, 0, 9, 30}, true},
       {L"0,30 * * 2 *", {3, 5, 0, 9, 30}, false},
       {L"10-20/5 * * * *", {3, 5, 0, 9, 15}, true},
       {L"10-20/5 * * * *", {3, 5, 0, 9, 16}, false},
       // Both day fields restricted: either one is enough.
       {L"0 9 15 * 1", {7, 15, 2, 9, 0}, true},
       {L"0 9 15 * 1", {7, 16, 1, 9, 0}, true},
       {L"0 9 15 * 1", {7, 16, 2, 9, 0}, false},
       // A stepped star leaves the other day field in charge.
       {L"0 9 */2 * 1", {7, 3, 2, 9, 0}, false},
       {L"  0   9 * * *  ", {7, 3, 2, 9, 0}, true},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(MatchSchedule(c.schedule, ToTm(c.at)), c.matches) << Narrow(c.schedule) << " at " << c.at.hour << ":" << c.at.minute;
      // Also asked of the rows that do not match, so that a mismatch comes from the time and not
      // from a schedule that was rejected.
      EXPECT_TRUE(IsValidSchedule(c.schedule)) << Narrow(c.schedule);
   }
}

TEST(Schedule, MalformedSchedulesNeverMatch)
{
   // The faults are a wrong number of fields, values outside a field's range, a zero step, a
   // reversed range, a letter, an empty list item, a negative number and a null pointer.
   const wchar_t *schedules[] = {L"",          L"* * * *",     L"* * * * * *", L"60 * * * *", L"* 24 * * *", L"* * 0 * *",  L"* * * 13 *",
                                 L"* * * * 8", L"*/0 * * * *", L"5-1 * * * *", L"a * * * *",  L"1, * * * *", L"-1 * * * *", nullptr};
   struct tm any = ToTm({1, 1, 0, 0, 0});
   for (const wchar_t *s : schedules)
   {
      // Narrow is kept away from the null entry, which has a fixed text instead.
      EXPECT_FALSE(IsValidSchedule(s)) << ((s != nullptr) ? Narrow(s) : "null");
      EXPECT_FALSE(MatchSchedule(s, any)) << ((s != nullptr) ? Narrow(s) : "null");
   }
}

// A sixth field names seconds. With five fields the second is ignored, so "37 13 * * *" matches at
// second 42. A sixth field out of range, or a seventh field, gives no match and reports no
// seconds.
TEST(Schedule, ItemSchedulesMayNameSeconds)
{
   struct Case
   {
      const wchar_t *schedule;
      int second;
      bool matches;
      bool hasSeconds;
   } cases[] = {
       {L"* * * * * */15", 30, true, true}, {L"* * * * * */15", 31, false, true}, {L"37 13 * * * 0", 0, true, true},
       {L"37 13 * * *", 42, true, false},   {L"36 13 * * * *", 0, false, true},   {L"* * * * * 60", 0, false, false},
       {L"* * * * * 1 2", 1, false, false},
   };
   for (const Case &c : cases)
   {
      struct tm t = ToTm({7, 4, 2, 13, 37});
      t.tm_sec = c.second;
      // Starts as the opposite of what is expected, so a call that leaves the flag unwritten
      // fails.
      bool hasSeconds = !c.hasSeconds;
      EXPECT_EQ(MatchScheduleWithSeconds(c.schedule, &hasSeconds, &t, 0), c.matches) << Narrow(c.schedule) << " at " << c.second;
      EXPECT_EQ(hasSeconds, c.hasSeconds) << Narrow(c.schedule);
   }
}
} // namespace
