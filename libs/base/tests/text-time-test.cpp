// Times as text: local timestamps, ISO forms in UTC, and the forms of timestamps and durations
// that parse.
#include <gtest/gtest.h>
#include "ovtext.h"

#include <ctime>
#include <vector>

// Known instants are turned into text and text into instants, with 1700000000, which is 2023-11-14
// 22:13:20 UTC, as the anchor for most expected values. Only the local time test depends on the TZ
// variable; it changes it for the whole process and removes it at the end. The calendar test
// collects instants first and then compares each with what the C library prints. The parsers
// report failure by returning the default they are given, so the tables use a default as the
// expected value of malformed rows.
TEST(TextTime, FormatTimestampInLocalTime)
{
   setenv("TZ", "UTC", 1);
   // The C library takes up a changed TZ here; the reentrant conversion functions need not look at
   // the variable themselves.
   tzset();
   wchar_t buffer[TIMESTAMP_TEXT_SIZE];
   EXPECT_STREQ(FormatTimestamp(0, buffer), L"01.01.1970 00:00:00");
   EXPECT_STREQ(FormatTimestamp(1700000000, buffer), L"14.11.2023 22:13:20");
   // POSIX zone rules count hours west of UTC, so "CET-1" lies one hour east and 22:13:20 becomes
   // 23:13:20.
   setenv("TZ", "CET-1", 1);
   tzset();
   EXPECT_STREQ(FormatTimestamp(1700000000, buffer), L"14.11.2023 23:13:20");
   // Without this step, later tests in the same process would run with CET as their local time.
   unsetenv("TZ");
   tzset();
}

TEST(TextTime, IsoFormsInUtc)
{
   EXPECT_EQ(FormatISO8601Timestamp(0), "1970-01-01T00:00:00Z");
   EXPECT_EQ(FormatISO8601Timestamp(1700000000), "2023-11-14T22:13:20Z");
   EXPECT_EQ(FormatISO8601TimestampMs(1700000000250LL), "2023-11-14T22:13:20.250Z");
   EXPECT_EQ(FormatISO8601TimestampMs(5), "1970-01-01T00:00:00.005Z");
   // The division into seconds has to round down: -1 ms is second -1 plus 999 ms. Rounding towards
   // zero would give second 0 and a negative fraction.
   EXPECT_EQ(FormatISO8601TimestampMs(-1), "1969-12-31T23:59:59.999Z");
   // The date kept from the time before serves only a time of its own day.
   EXPECT_EQ(FormatISO8601Timestamp(1700000000 + 3600), "2023-11-14T23:13:20Z");
   EXPECT_EQ(FormatISO8601Timestamp(253402300800), "10000-01-01T00:00:00Z");
   // Two hours after 22:13:20 it is past midnight, so the date of the 14th must not be used again.
   EXPECT_EQ(FormatISO8601Timestamp(1700000000 + 7200), "2023-11-15T00:13:20Z");
   EXPECT_EQ(FormatISO8601Timestamp(1700000000 - 86400), "2023-11-13T22:13:20Z");
}

// The digits placed directly agree with gmtime and strftime from 1000 to
// 9999 at varying times of day and around the end of every February (leap
// days and century years), and years outside that range still come
// through strftime.
TEST(TextTime, IsoFormsAgreeWithTheCLibraryAcrossTheCalendar)
{
   constexpr int64_t YEAR_1000 = -30610224000;
   constexpr int64_t YEAR_10000 = 253402300800;
   std::vector<int64_t> times;
   // The extra 7919 seconds, 2:11:59, shift the time of day at each step, so the samples do not
   // all fall at midnight.
   for (int64_t t = YEAR_1000; t < YEAR_10000; t += 5 * 86400 + 7919)
      times.push_back(t);
   for (int year = 1000; year < 10000; year++)
   {
      struct tm march = {};
      march.tm_year = year - 1900;
      // Months count from zero, so 2 is March.
      march.tm_mon = 2;
      march.tm_mday = 1;
      times.push_back(static_cast<int64_t>(timegm(&march)));
   }
   for (int64_t t : times)
   {
      // For midnight on 1 March these are that instant, the last second of February and the start
      // of its last day, be it the 28th or the 29th.
      for (int64_t seconds : {t, t - 1, t - 86400})
      {
         time_t value = static_cast<time_t>(seconds);
         struct tm utc;
         char expected[64];
         ASSERT_NE(gmtime_r(&value, &utc), nullptr);
         strftime(expected, sizeof(expected), "%Y-%m-%dT%H:%M:%SZ", &utc);
         // The test ends at the first difference, as one wrong calendar rule would otherwise fail
         // for a great many instants.
         ASSERT_EQ(FormatISO8601Timestamp(seconds), expected) << seconds;
      }
   }
   // A year below 1000 is not padded to four digits.
   EXPECT_EQ(FormatISO8601TimestampMs(YEAR_1000 * 1000 - 1), "999-12-31T23:59:59.999Z");
   EXPECT_EQ(FormatISO8601Timestamp(YEAR_10000), "10000-01-01T00:00:00Z");
}

TEST(TextTime, ParseTimestampForms)
{
   struct Case
   {
      const char *text;
      int64_t expected;
   } cases[] = {
      {"1700000000", 1700000000},
      {"-5", -5},
      {"2023-11-14", 1699920000},
      {"2023-11-14T22:13:20Z", 1700000000},
      {"2023-11-14T22:13:20", 1700000000},
      {"2023-11-14 22:13", 1699999980},
      {"2023-11-14T22:13:20.999Z", 1700000000},
      {"2023-11-15T00:13:20+02:00", 1700000000},
      {"2023-11-14T17:13:20-0500", 1700000000},
      {"2024-02-29", 1709164800},
      {"2023-02-29", -1},
      {"2023-13-01", -1},
      {"2023-11-14T25:00", -1},
      {"2023-11-14T22:13:20Zjunk", -1},
      {"yesterday", -1},
      {"12abc", -1},
      {"", -1},
      {"99999999999999999999", -1},
   };
   // An offset is taken off to reach UTC: 00:13:20+02:00 on the 15th is 22:13:20 on the 14th. Text
   // without a zone counts as UTC, and a fraction is dropped, not rounded, so .999 does not reach
   // the next second.
   for (const auto &c : cases)
      EXPECT_EQ(ParseTimestamp(c.text, -1), c.expected) << c.text;
   EXPECT_EQ(ParseTimestamp(nullptr, 7), 7);
}

TEST(TextTime, ParseDurationForms)
{
   struct Case
   {
      const wchar_t *text;
      uint32_t expected;
   } cases[] = {
      {L"90", 90},          {L"15m", 900},       {L"1h30m", 5400}, {L"2D", 172800}, {L" 1w ", 604800}, {L"10s5", 15},
      {L"0", 0},            {L"", 99},           {L"m", 99},       {L"5x", 99},     {L"1h 30m", 99},   {L"-5", 99},
      {L"4294967295", 4294967295u}, {L"4294967296", 99}, {L"71583m", 4294980}, {L"1000000w", 99},
   };
   // Parts add up and a number without a unit counts as seconds: "1h30m" is 3600 + 1800, "10s5" is
   // 10 + 5. The sum has to fit 32 bits: 71583 minutes are 4294980 seconds and pass, while
   // 4294967296 gives the default.
   for (const auto &c : cases)
      EXPECT_EQ(ParseDuration(c.text, 99), c.expected) << c.text;
   EXPECT_EQ(ParseDuration(nullptr, 99), 99u);
}
