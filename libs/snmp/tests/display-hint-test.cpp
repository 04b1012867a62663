// DISPLAY-HINT formatting: octet-string and integer hints, and malformed hints refused without
// appending anything.
#include "ovsnmp-mib.h"
#include <gtest/gtest.h>
#include <vector>

// Rows are independent: a fresh buffer per row makes the expected text the whole output. A row
// that is refused ends the test, while a row with wrong text lets the later ones run.
TEST(DisplayHint, OctetStringHints)
{
   // Three rows traced. "4d" over eight bytes reads 0,0,1,0 as 256 and then 0,0,0,2 as 2, and with
   // no separator in the hint they join as 2562. "*2d,;" reads a count of 2, then 1 and 2 joined
   // by a comma, then the terminator, then a count of 1 and the value 3. In the date hint, 0x07
   // 0xC8 is one two-byte number, 1992.
   struct Case
   {
      const wchar_t *hint;
      std::vector<uint8_t> value;
      const wchar_t *expected;
   } cases[] = {
      {L"255a", {'e', 't', 'h', '0'}, L"eth0"},
      {L"255a", {}, L""},
      {L"1x:", {0x00, 0xA0, 0xC9, 0x03, 0x4B, 0x02}, L"00:a0:c9:03:4b:02"},
      {L"1d.1d.1d.1d", {192, 168, 1, 254}, L"192.168.1.254"},
      {L"1d.1d.1d.1d", {10, 0}, L"10.0"},
      // DateAndTime, long and short form
      {L"2d-1d-1d,1d:1d:1d.1d,1a1d:1d", {0x07, 0xC8, 5, 26, 13, 30, 15, 0, '-', 4, 0}, L"1992-5-26,13:30:15.0,-4:0"},
      {L"2d-1d-1d,1d:1d:1d.1d,1a1d:1d", {0x07, 0xC8, 5, 26, 13, 30, 15, 0}, L"1992-5-26,13:30:15.0"},
      // the last format part repeats until the value is used up
      {L"1d.", {1, 2, 3, 4, 5}, L"1.2.3.4.5"},
      {L"4d", {0, 0, 1, 0, 0, 0, 0, 2}, L"2562"},
      {L"2x", {0x12, 0x34, 0x56}, L"123456"},
      {L"1o", {8}, L"10"},
      {L"1d:255t", {7, 0xC3, 0xA9, 't', 0xC3, 0xA9}, L"7:\u00e9t\u00e9"},
      // repeat count from the value, separator between, terminator after
      {L"*1d./1d", {3, 1, 2, 3, 9}, L"1.2.3/9"},
      {L"*1x:", {2, 0xAB, 0xCD, 1, 0xEF}, L"ab:cd:ef"},
      {L"*2d,;", {2, 0, 1, 0, 2, 1, 0, 3}, L"1,2;3"},
      {L"*1d.", {0}, L""},
      // a field cut short by the end of the value takes what is left
      {L"4d", {1, 0}, L"256"},
      {L"10x", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, L"0102030405060708090a"},
   };
   for (const Case &c : cases)
   {
      StringBuffer output;
      // The row with no bytes passes size 0, where data() may be null, and still has to succeed
      // with empty text.
      ASSERT_TRUE(SnmpFormatOctetStringWithDisplayHint(c.hint, c.value.data(), c.value.size(), &output)) << c.hint;
      EXPECT_STREQ(output.cstr(), c.expected) << c.hint;
   }
}

TEST(DisplayHint, IntegerHints)
{
   // The sign stands apart from the digits: -255 in hex is -ff, not a two's complement pattern,
   // and -5 with two decimals is -0.05. Short numbers are padded with zeros so that a digit stands
   // before the point. INT64_MIN is here because its magnitude does not fit in int64_t, so plain
   // negation would overflow.
   struct Case
   {
      const wchar_t *hint;
      int64_t value;
      const wchar_t *expected;
   } cases[] = {
      {L"d", 1234, L"1234"},
      {L"d", -17, L"-17"},
      {L"d-2", 1234, L"12.34"},
      {L"d-2", 5, L"0.05"},
      {L"d-2", -5, L"-0.05"},
      {L"d-1", 0, L"0.0"},
      {L"d-3", 1000, L"1.000"},
      {L"x", 255, L"ff"},
      {L"x", -255, L"-ff"},
      {L"o", 8, L"10"},
      {L"b", 5, L"101"},
      {L"b", 0, L"0"},
      {L"d", INT64_MIN, L"-9223372036854775808"},
   };
   for (const Case &c : cases)
   {
      StringBuffer output;
      ASSERT_TRUE(SnmpFormatIntegerWithDisplayHint(c.hint, c.value, &output)) << c.hint;
      EXPECT_STREQ(output.cstr(), c.expected) << c.hint;
   }
}

TEST(DisplayHint, MalformedHintsAreRefusedAndAppendNothing)
{
   const uint8_t value[] = {1, 2, 3};
   // "1d.*" starts with a usable part, so a formatter that wrote while it parsed would leave text
   // behind. The preset "kept" makes such a partial write visible.
   for (const wchar_t *hint : {L"", L"x", L"1", L"1q", L"*x", L"0d", L"1d.*", L"99999999999d"})
   {
      StringBuffer output(L"kept");
      EXPECT_FALSE(SnmpFormatOctetStringWithDisplayHint(hint, value, sizeof(value), &output)) << hint;
      EXPECT_STREQ(output.cstr(), L"kept") << hint;
   }
   // The two hint grammars differ: "x" is good for an integer but refused above for octets, and
   // "1d" is the reverse. A decimal shift goes with d only, so "x-2" is refused.
   for (const wchar_t *hint : {L"", L"a", L"d-", L"d-x", L"x-2", L"d2", L"1d"})
   {
      StringBuffer output(L"kept");
      EXPECT_FALSE(SnmpFormatIntegerWithDisplayHint(hint, 5, &output)) << hint;
      EXPECT_STREQ(output.cstr(), L"kept") << hint;
   }
   StringBuffer output;
   EXPECT_FALSE(SnmpFormatOctetStringWithDisplayHint(nullptr, value, sizeof(value), &output));
   EXPECT_FALSE(SnmpFormatIntegerWithDisplayHint(nullptr, 1, &output));
}
