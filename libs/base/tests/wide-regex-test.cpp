// Wide-text regular expressions: the group of the first match captured, a match that
// backtracks too long gives up, compile errors with their offset and all groups at once from many threads.
#include <gtest/gtest.h>
#include "ovregex.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

// A bad expression tells where the compiler stopped; every group of the
// first match comes back at once, from many threads sharing one instance.
TEST(WideRegex, CapturesAllGroupsFromManyThreads)
{
   WideRegex bad(L"^(Gi([0-9]+)/$", true);
   EXPECT_FALSE(bad.isValid());
   EXPECT_FALSE(bad.compileError().empty());
   EXPECT_EQ(bad.compileErrorOffset(), 14u);

   WideRegex name(L"^(Gi|GigabitEthernet)([0-9]+)/([0-9]+)(/([0-9]+))?$", true);
   std::vector<std::thread> threads;
   std::atomic<int> wrong{0};
   for (int t = 0; t < 4; t++)
   {
      threads.emplace_back(
          [&name, &wrong, t]()
          {
             for (int i = 0; i < 2000; i++)
             {
                std::wstring text = L"gigabitethernet" + std::to_wstring(t) + L"/" + std::to_wstring(i);
                std::vector<String> groups;
                if (name.captureAll(text.c_str(), 31, &groups) != RegexMatchResult::MATCH || groups.size() != 5 ||
                    std::wstring(groups[1].cstr()) != std::to_wstring(t) || std::wstring(groups[2].cstr()) != std::to_wstring(i) ||
                    !groups[4].isEmpty())
                   wrong++;
             }
          });
   }
   for (auto &thread : threads)
      thread.join();
   EXPECT_EQ(wrong.load(), 0);

   std::vector<String> groups;
   EXPECT_EQ(name.captureAll(L"Te1/2", 31, &groups), RegexMatchResult::NO_MATCH);
   EXPECT_TRUE(groups.empty());
}
