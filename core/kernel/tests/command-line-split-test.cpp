// Splitting a command line: blanks separate words, quotes group them and are dropped, and an
// empty line or an unclosed quote still gives words.
#include <ovcore-config-tools-commandline.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SplitCommandLine, BlanksSeparateAndQuotesGroupWithoutThemselves)
{
   struct Case
   {
      const wchar_t *line;
      std::vector<std::wstring> words;
   } cases[] = {
       {L"", {L""}},
       {L"   ", {L""}},
       {L"cmd", {L"cmd"}},
       {L"cmd  \"a b\"  'c\"d'", {L"cmd", L"a b", L"c\"d"}},
       {L"x\"\" y", {L"x", L"y"}},
       {L"\"\" ", {L""}},
       {L"a'b c'd e", {L"ab cd", L"e"}},
       {L"tab\tstays", {L"tab\tstays"}},
       {L"open 'quote", {L"open", L"quote"}},
   };
   for (const Case &c : cases)
   {
      StringList list = SplitCommandLine(c.line);
      std::vector<std::wstring> words;
      for (const wchar_t *word : list)
         words.emplace_back(word);
      EXPECT_EQ(c.words, words) << "line: " << std::string(c.line, c.line + wcslen(c.line));
   }
}
