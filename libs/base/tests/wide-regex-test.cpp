// Wide-text regular expressions: the group of the first match captured, and a match that
// backtracks too long gives up.
#include <gtest/gtest.h>
#include "ovregex.h"

#include <string>

TEST(WideRegex, CapturesTheGroupOfTheFirstMatch)
{
   struct Case
   {
      const wchar_t *expression, *text;
      int group;
      bool found;
      const wchar_t *captured;
   } cases[] = {
      {L"^disk\\.(.*)\\.free$", L"DISK.c.FREE", 1, true, L"c"},
      {L"disk\\.(.*)\\.free", L"x.disk.tmp.free", 1, true, L"tmp"},
      {L"disk\\..*\\.free", L"disk.c.free", 1, false, L""},
      {L"(a)|(b)", L"b", 1, false, L""},
      {L"(a)|(b)", L"b", 2, true, L"b"},
      {L"if\\.(.+)", L"if.eth0\nrx", 1, true, L"eth0\nrx"},
      {L"(x", L"x", 1, false, L""},
   };
   for (const auto &c : cases)
   {
      WideRegex regex(c.expression, true);
      String captured;
      EXPECT_EQ(regex.captureGroup(c.text, c.group, 255, &captured), c.found) << c.expression << L" ~ " << c.text;
      EXPECT_STREQ(captured.cstr(), c.captured) << c.expression << L" ~ " << c.text;
   }
   String cut;
   EXPECT_TRUE(WideRegex(L"(.*)", false).captureGroup(std::wstring(300, L'x').c_str(), 1, 255, &cut));
   EXPECT_EQ(cut.length(), 255u);
}

// The first branch backtracks through every way of cutting the a's into
// ones and twos before the second one matches: with 10 a's at once, with
// 28 only after more steps than a match may take (but fewer than the
// engine's own default allows). Giving up is no answer, so it is told
// apart from no match.
TEST(WideRegex, AMatchThatBacktracksTooLongGivesUp)
{
   WideRegex regex(L"^(?:(a|aa)+c|a+b)", false);
   EXPECT_EQ(regex.search((std::wstring(10, L'a') + L"b").c_str()), RegexMatchResult::MATCH);
   EXPECT_EQ(regex.search(L"bbb"), RegexMatchResult::NO_MATCH);
   EXPECT_EQ(regex.search((std::wstring(28, L'a') + L"b").c_str()), RegexMatchResult::LIMIT_REACHED);
   EXPECT_FALSE(regex.matches((std::wstring(28, L'a') + L"b").c_str()));
   String captured;
   EXPECT_EQ(regex.capture((std::wstring(28, L'a') + L"b").c_str(), 1, 255, &captured), RegexMatchResult::LIMIT_REACHED);
   EXPECT_FALSE(regex.captureGroup((std::wstring(28, L'a') + L"b").c_str(), 1, 255, &captured));
   EXPECT_EQ(regex.capture(L"aac", 1, 255, &captured), RegexMatchResult::MATCH);
   EXPECT_STREQ(captured.cstr(), L"a");
}
