#include <gtest/gtest.h>
#include "ovtext.h"

TEST(TextRegexp, SearchesAnywhereInTheText)
{
   struct Case
   {
      const wchar_t *text, *expression;
      bool matchCase, expected;
   } cases[] = {
      {L"Linux x86_64", L"linux", true, false},
      {L"Linux x86_64", L"linux", false, true},
      {L"Linux x86_64", L"x86", true, true},
      {L"Linux x86_64", L"^x86", true, false},
      {L"Ethernet0/1", L"^Ethernet[0-9]+/[0-9]+$", true, true},
      {L"Überwachung", L"^über", false, true},
      {L"", L"^$", true, true},
      {L"abc", L"(unclosed", true, false},
      {L"abc", L"[", false, false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(RegexpMatchW(c.text, c.expression, c.matchCase), c.expected) << c.text << L" ~ " << c.expression;
   EXPECT_FALSE(RegexpMatchW(nullptr, L".*", true));
   EXPECT_FALSE(RegexpMatchW(L"abc", nullptr, true));
}
