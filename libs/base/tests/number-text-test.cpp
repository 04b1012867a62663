// Numbers as short texts: metric and binary prefixes with units and precision, and uptimes with
// the hour padded.
#include <gtest/gtest.h>
#include "ovnumtext.h"

#include <string>

TEST(NumberText, MetricPrefixes)
{
   struct Case
   {
      double value;
      // True divides by 1024 and gives prefixes such as Ki: 1536 / 1024 = 1.5.
      bool binary;
      // With 0 the prefix follows from the value; with 1 the value already counts thousands, so
      // 1.5 stays 1.5 and gets "k".
      int multiplier;
      int precision;
      const wchar_t *unit;
      // The prefix is picked before rounding, so 999.9 at precision 0 gives "1000", not "1 k";
      // beyond the last prefix the number itself grows, as 1e30 does.
      const wchar_t *expected;
   } cases[] = {
      {1.5, false, 0, 2, nullptr, L"1.50"},
      {1500, false, 0, 2, nullptr, L"1.50 k"},
      {-2500000, false, 0, 1, L"B", L"-2.5 MB"},
      {0.0015, false, 0, 1, L"s", L"1.5 ms"},
      {999.9, false, 0, 0, nullptr, L"1000"},
      {1536, true, 0, 1, L"B", L"1.5 KiB"},
      {0.5, true, 0, 1, nullptr, L"0.5"},
      {1.5, false, 1, 1, nullptr, L"1.5 k"},
      {0, false, 0, 1, nullptr, L"0.0"},
      {1e30, false, 0, 0, nullptr, L"1000000 Y"},
      // A negative precision: at most that many fraction digits, no trailing zeros.
      {10e9, false, 0, -3, L"bps", L"10 Gbps"},
      {1.5e9, false, 0, -3, L"bps", L"1.5 Gbps"},
      {2.5e6, false, 0, -3, L"bps", L"2.5 Mbps"},
      {1234567, false, 0, -3, L"bps", L"1.235 Mbps"},
      {100, false, 0, -3, L"bps", L"100 bps"},
      {0, false, 0, -3, L"bps", L"0 bps"},
      {-1500, false, 0, -2, nullptr, L"-1.5 k"},
      {1536, true, 0, -1, L"B", L"1.5 KiB"},
   };
   // Wrapping the result in std::wstring compares characters, not pointers; the value printed on
   // failure identifies the row.
   for (const Case &c : cases)
      EXPECT_EQ(std::wstring(FormatNumber(c.value, c.binary, c.multiplier, c.precision, c.unit).cstr()), c.expected) << c.value;
}

TEST(NumberText, UptimePadsTheHour)
{
   // 90061 = 86400 + 3600 + 60 + 1; the hour is padded with a space, the minutes with a zero.
   EXPECT_EQ(std::wstring(SecondsToUptime(90061, false).cstr()), L"1 days,  1:01");
   EXPECT_EQ(std::wstring(SecondsToUptime(90061, true).cstr()), L"1 days,  1:01:01");
   EXPECT_EQ(std::wstring(SecondsToUptime(0, false).cstr()), L"0 days,  0:00");
   // The day count needs more than 32 bits; the 25215 seconds left over are 7:00:15, with the 15
   // dropped.
   EXPECT_EQ(std::wstring(SecondsToUptime(UINT64_MAX, false).cstr()), L"213503982334601 days,  7:00");
}
