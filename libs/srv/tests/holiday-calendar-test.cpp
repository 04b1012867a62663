// The holiday calendar: valid items kept and invalid ones reported (February 29, year range),
// a new parse replacing the dates but not the reference day, and day-of-week names.
#include <gtest/gtest.h>

#include <ovsrv-holiday-calendar.h>

namespace
{

struct tm Date(int year, int month, int day)
{
   struct tm date = {};
   date.tm_year = year - 1900;
   date.tm_mon = month - 1;
   date.tm_mday = day;
   return date;
}

}

TEST(HolidayCalendar, ParseKeepsValidItemsAndReportsInvalidOnes)
{
   struct Case
   {
      const wchar_t *text;
      bool valid;
      struct tm holiday;    // must be in the calendar
      struct tm notHoliday; // must not
   };
   const Case cases[] = {
      { L"12-25, 2026-1-6, 2-30", false, Date(2030, 12, 25), Date(2027, 1, 6) },
      { L"12-25, 2026-1-6, 2-30", false, Date(2026, 1, 6), Date(2026, 3, 2) },
      { L"2-29", true, Date(2028, 2, 29), Date(2028, 3, 1) },
      { L"2027-2-29, 2028-02-29", false, Date(2028, 2, 29), Date(2027, 3, 1) },
      { L"2100-2-29, 2000-2-29", false, Date(2000, 2, 29), Date(2100, 3, 1) },
      { L" 4-31 ,1969-12-31, 2200-1-1, 2199-12-31", false, Date(2199, 12, 31), Date(2200, 1, 1) },
      { L"13-1, 0-5, 5-0, 5-5x, x, 5-5-5-5, 6-6", false, Date(2026, 6, 6), Date(2026, 5, 5) },
      { L" , ,7-4,, ", true, Date(2026, 7, 4), Date(2026, 4, 7) },
   };
   for (const Case &c : cases)
   {
      HolidayCalendar calendar;
      EXPECT_EQ(calendar.parse(c.text), c.valid) << c.text;
      EXPECT_TRUE(calendar.contains(c.holiday)) << c.text;
      EXPECT_FALSE(calendar.contains(c.notHoliday)) << c.text;
   }
}

TEST(HolidayCalendar, ParseReplacesEarlierDatesButKeepsTheReferenceDay)
{
   HolidayCalendar calendar;
   calendar.parse(L"1-1");
   calendar.setReferenceDay(3);
   calendar.setReferenceDay(7);
   calendar.setReferenceDay(-1);
   EXPECT_TRUE(calendar.parse(L"1-2"));
   EXPECT_FALSE(calendar.contains(Date(2026, 1, 1)));
   EXPECT_TRUE(calendar.contains(Date(2026, 1, 2)));
   EXPECT_EQ(calendar.getReferenceDay(), 3);
}

TEST(HolidayCalendar, ParseDayOfWeek)
{
   struct Case
   {
      const wchar_t *text;
      int day;
   };
   const Case cases[] = {
      { L"SAT", 6 }, { L"  Saturday ", 6 }, { L"6", 6 }, { L"0", 0 }, { L"sunday", 0 }, { L"Wed", 3 },
      { L"sa", -1 }, { L"7", -1 }, { L"", -1 }, { L"06", -1 }, { L"satur", -1 }, { L"-1", -1 },
   };
   for (const Case &c : cases)
      EXPECT_EQ(HolidayCalendar::parseDayOfWeek(c.text), c.day) << c.text;
}
