// The housekeeper's schedule: start times parsed, bad parts read as 0, and the sleep lasting until
// the next occurrence of the time, tomorrow's when it is now.
#include "../housekeeper-internal.h"

#include <gtest/gtest.h>

TEST(HousekeeperSchedule, StartTimeParsing)
{
   struct Case
   {
      const wchar_t *text;
      int hour, minute;
   } cases[] = {
       {L"02:00", 2, 0}, {L"3", 3, 0}, {L"23:59", 23, 59}, {L"25:70", 0, 0}, {L"-1:30", 0, 30}, {L"12:-5", 12, 0}, {L"", 0, 0},
   };
   for (const Case &c : cases)
   {
      HousekeeperStartTime start = ParseHousekeeperStartTime(c.text);
      EXPECT_EQ(c.hour, start.hour) << c.text;
      EXPECT_EQ(c.minute, start.minute) << c.text;
   }
}

TEST(HousekeeperSchedule, SleepLastsUntilTheNextOccurrence)
{
   struct tm local = {};
   local.tm_year = 126;
   local.tm_mon = 0;
   local.tm_mday = 10;
   local.tm_hour = 1;
   local.tm_isdst = -1;
   time_t oneOClock = mktime(&local);
   EXPECT_EQ(3600, GetSleepTime(2, 0, oneOClock));
   EXPECT_EQ(86400 - 3600, GetSleepTime(0, 0, oneOClock));
   EXPECT_EQ(86400, GetSleepTime(1, 0, oneOClock)); // the time itself: tomorrow's run
   EXPECT_EQ(30 * 60 - 5, GetSleepTime(1, 30, oneOClock + 5));
}
