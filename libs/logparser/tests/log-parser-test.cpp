// The rule file's parse: every parser with its rules and their events, and
// the files that give no parser at all.
#include <ovlogparser.h>

#include <gtest/gtest.h>

#include <cstring>

// Parses rule files held in strings and checks the parsers, events and error texts that come out.
// Parse hands createFromXml this resolver, which knows a single event name, so the tests cover
// both a name that resolves and one that does not. One test reads a good file back through the
// getters, the other runs broken files through a table of expected messages.
static bool ResolveTestEvent(const wchar_t *name, uint32_t *code)
{
   if (wcscmp(name, L"APP_ERROR") != 0)
      return false;
   *code = 100001;
   return true;
}

// The error buffer must have room for 256 characters; null is passed when the caller wants no
// text.
static std::vector<std::unique_ptr<LogParser>> Parse(const char *xml, wchar_t *error)
{
   return LogParser::createFromXml(xml, strlen(xml), error, 256, ResolveTestEvent);
}

TEST(LogParserTest, ParsersReportTheEventsOfTheirRules)
{
   wchar_t error[256] = L"";
   auto parsers = Parse(R"(<parsers>
      <parser name="app"><file>/var/log/app.log</file><rules>
         <rule name="errors"><match>ERROR (.*)</match><event>APP_ERROR</event></rule>
         <rule><match>WARN</match><event>0x10</event></rule>
         <rule><match>INFO</match></rule>
      </rules></parser>
      <parser name="second"><rules><rule><match>x</match><event>17</event></rule></rules></parser>
   </parsers>)",
                        error);
   ASSERT_EQ(parsers.size(), 2u) << error;
   EXPECT_STREQ(parsers[0]->getName(), L"app");
   EXPECT_STREQ(parsers[0]->getFileName(), L"/var/log/app.log");
   ASSERT_EQ(parsers[0]->getRules().size(), 3u);
   EXPECT_STREQ(parsers[0]->getRules()[0]->getPattern(), L"ERROR (.*)");

   // 100001 comes from the resolver, while 16 is the hexadecimal 0x10, a text the resolver would
   // refuse.
   HashSet<uint32_t> events;
   parsers[0]->getEventList(&events);
   EXPECT_TRUE(events.contains(100001));
   EXPECT_TRUE(events.contains(16));
   EXPECT_FALSE(events.contains(0)) << "a rule without an event raises none";
   // Events belong to one parser: 17 stands only in the second one's rule.
   EXPECT_TRUE(parsers[1]->isUsingEvent(17));
   EXPECT_FALSE(parsers[0]->isUsingEvent(17));
}

TEST(LogParserTest, BrokenFilesGiveNoParserAndSayWhy)
{
   struct Case
   {
      const char *xml;
      const wchar_t *error;
   } cases[] = {
       {"<parser><rules>", L"XML parse error"},
       {"<parser><rules><rule><match>(</match></rule></rules></parser>", L"Invalid regular expression \"(\""},
       {"<parser><rules><rule><match>a</match><event>NO_SUCH</event></rule></rules></parser>", L"Unknown event \"NO_SUCH\""},
       {"<config/>", L"No parser in \"config\""},
   };
   for (const Case &c : cases)
   {
      wchar_t error[256] = L"";
      EXPECT_TRUE(Parse(c.xml, error).empty()) << c.xml;
      // Looks for the expected text anywhere in the message, so details around it may differ.
      EXPECT_NE(wcsstr(error, c.error), nullptr) << c.xml;
   }
   auto single = Parse("<parser name=\"one\"/>", nullptr);
   ASSERT_EQ(single.size(), 1u) << "a root parser without rules is a parser";
}
