// Which dates are holidays, for the daily activity forecaster: dates that
// recur every year (month and day) and dates of one year only. A holiday is
// forecast as if it were the calendar's reference day of the week.
//
// Not thread-safe: the owner parses once and then only reads.
#pragma once

#include "ovarray.h"

#include <cstdint>
#include <ctime>

class HolidayCalendar
{
   IntegerArray<int32_t> m_recurringDates; // month * 100 + day
   IntegerArray<int32_t> m_specificDates;  // year * 10000 + month * 100 + day
   int32_t m_referenceDay;                 // 0 = Sunday

   bool addItem(const wchar_t *item);

public:
   // Holidays read like a day off: Sunday until told otherwise.
   HolidayCalendar() : m_referenceDay(0) {}

   // Replaces both date lists from a comma-separated list of "M-D" and
   // "YYYY-M-D" items; keeps every valid item and answers false when any
   // item was not valid.
   bool parse(const wchar_t *text);
   // Takes 0 (Sunday) to 6; ignores anything else.
   void setReferenceDay(int day);
   int getReferenceDay() const { return m_referenceDay; }
   // The date as localtime_r fills it (0-based month, years from 1900).
   bool contains(const struct tm &date) const;

   // "0" to "6", or an English day name in full or by its first three
   // letters, in any case; -1 for anything else.
   static int parseDayOfWeek(const wchar_t *text);
};
