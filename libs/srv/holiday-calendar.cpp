// The holiday calendar of the activity forecaster: recurring and one-year dates parsed from a
// comma-separated list, the lookup of a date, and day-of-week names.
#include "ovsrv-holiday-calendar.h"

#include <ovtext.h>

#include <algorithm>
#include <cwchar>

static const int s_monthLengths[12] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

static bool IsLeapYear(unsigned int year)
{
   return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

// Recurring dates allow February 29: it is a holiday in the years that have it.
static bool IsValidMonthDay(unsigned int month, unsigned int day)
{
   return (month >= 1) && (month <= 12) && (day >= 1) && (day <= static_cast<unsigned int>(s_monthLengths[month - 1]));
}

static bool IsValidDate(unsigned int year, unsigned int month, unsigned int day)
{
   if ((year < 1970) || (year > 2199) || !IsValidMonthDay(month, day))
      return false;
   return (month != 2) || (day <= 28) || IsLeapYear(year);
}

bool HolidayCalendar::addItem(const wchar_t *item)
{
   size_t length = wcslen(item);
   unsigned int year, month, day;
   int consumed = -1;
   if ((swscanf(item, L"%u-%u%n", &month, &day, &consumed) == 2) && (static_cast<size_t>(consumed) == length))
   {
      if (!IsValidMonthDay(month, day))
         return false;
      m_recurringDates.add(static_cast<int32_t>(month * 100 + day));
      return true;
   }
   consumed = -1;
   if ((swscanf(item, L"%u-%u-%u%n", &year, &month, &day, &consumed) == 3) && (static_cast<size_t>(consumed) == length))
   {
      if (!IsValidDate(year, month, day))
         return false;
      m_specificDates.add(static_cast<int32_t>(year * 10000 + month * 100 + day));
      return true;
   }
   return false;
}

bool HolidayCalendar::parse(const wchar_t *text)
{
   m_recurringDates.clear();
   m_specificDates.clear();
   bool valid = true;
   const wchar_t *current = text;
   while (true)
   {
      const wchar_t *separator = wcschr(current, L',');
      size_t length = (separator != nullptr) ? static_cast<size_t>(separator - current) : wcslen(current);
      wchar_t item[64];
      wcslcpy(item, current, std::min(length + 1, sizeof(item) / sizeof(wchar_t)));
      TrimW(item);
      if ((item[0] != 0) && !addItem(item))
         valid = false;
      if (separator == nullptr)
         break;
      current = separator + 1;
   }
   return valid;
}

void HolidayCalendar::setReferenceDay(int day)
{
   if ((day >= 0) && (day <= 6))
      m_referenceDay = day;
}

bool HolidayCalendar::contains(const struct tm &date) const
{
   int32_t monthDay = (date.tm_mon + 1) * 100 + date.tm_mday;
   return m_recurringDates.contains(monthDay) || m_specificDates.contains((date.tm_year + 1900) * 10000 + monthDay);
}

int HolidayCalendar::parseDayOfWeek(const wchar_t *text)
{
   static const wchar_t *names[7] = { L"sunday", L"monday", L"tuesday", L"wednesday", L"thursday", L"friday", L"saturday" };
   wchar_t buffer[32];
   wcslcpy(buffer, text, sizeof(buffer) / sizeof(wchar_t));
   TrimW(buffer);
   if ((buffer[0] >= L'0') && (buffer[0] <= L'6') && (buffer[1] == 0))
      return buffer[0] - L'0';
   for (int day = 0; day < 7; day++)
   {
      if (ov_wcsicmp(buffer, names[day]) == 0)
         return day;
      wchar_t abbreviation[4];
      wcslcpy(abbreviation, names[day], 4);
      if (ov_wcsicmp(buffer, abbreviation) == 0)
         return day;
   }
   return -1;
}
