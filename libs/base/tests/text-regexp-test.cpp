// One-off regular expression searches: a match anywhere in the text, and a match that gives up
// told apart from no match.
#include <gtest/gtest.h>
#include "ovtext.h"

#include <string>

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

// The expression backtracks through every way of cutting the a's into ones
// and twos, more steps than a match may take.
TEST(TextRegexp, AMatchThatGivesUpIsToldApartFromNoMatch)
{
   const wchar_t *expression = L"^(?:(a|aa)+c|a+b)";
   EXPECT_EQ(RegexpSearchW(L"aaab", expression, true), RegexMatchResult::MATCH);
   EXPECT_EQ(RegexpSearchW(L"bbb", expression, true), RegexMatchResult::NO_MATCH);
   EXPECT_EQ(RegexpSearchW(L"x", L"(unclosed", true), RegexMatchResult::NO_MATCH);
   std::wstring longRun = std::wstring(28, L'a') + L"b";
   EXPECT_EQ(RegexpSearchW(longRun.c_str(), expression, true), RegexMatchResult::LIMIT_REACHED);
   EXPECT_FALSE(RegexpMatchW(longRun.c_str(), expression, true));
}
