// Records against rules: what the callback hears, the store flag, repeat
// counts, counters across a reload, and absence rules with their state
// handed out and loaded back as a restart does.
#include <ovlogparser.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Feeds records with chosen timestamps to a parser built from these rules and compares what its
// callback collected. The fixture builds a new parser for each test, and the callback appends to
// heard, so a test clears heard before a step whose reports it counts alone. The tests pass all
// times themselves, so intervals of minutes need no waiting. The last two tests replace the parser
// midway and carry its state over. The patterns write the angle brackets of named groups as
// entities because the text is XML.
const char *RULES = R"(<parser name="otel"><rules>
   <rule name="errors"><match>ERROR (?&lt;code&gt;\d+)(?: in (?&lt;module&gt;\w+))?</match><event tag="app">100</event></rule>
   <rule name="noise" store="false"><match>DEBUG</match></rule>
   <rule name="retries"><match>retry</match><repeatInterval>60</repeatInterval><event>101</event></rule>
   <rule name="heartbeat" guid="6f1c1e2a-0d5b-4c1e-9a47-3d2f1b0c9e11"><match>alive</match><absence>300</absence><event>102</event></rule>
</rules></parser>)";

// Owns its strings, so a test can compare a report after the callback has returned.
struct Heard
{
   uint32_t eventCode;
   std::wstring tag;
   uint32_t objectId;
   time_t timestamp;
   std::vector<std::pair<std::wstring, std::wstring>> groups;
   int repeatCount;
};

class LogParserMatchTest : public testing::Test
{
 protected:
   void SetUp() override { parser = create(); }

   std::unique_ptr<LogParser> create()
   {
      wchar_t error[256] = L"";
      // The resolver refuses every name, which is enough here because the events in RULES are
      // numbers.
      auto parsers = LogParser::createFromXml(RULES, strlen(RULES), error, 256, [](const wchar_t *, uint32_t *) { return false; });
      EXPECT_EQ(parsers.size(), 1u) << error;
      std::unique_ptr<LogParser> created = std::move(parsers[0]);
      // Captures the fixture, so a parser made later in a test reports into the same heard list.
      created->setCallback(
          [this](const LogParserCallbackData &data)
          {
             Heard h{data.eventCode, data.eventTag, data.objectId, data.timestamp, {}, data.repeatCount};
             for (const auto &[name, value] : data.captureGroups)
                h.groups.emplace_back(name.cstr(), value.cstr());
             heard.push_back(h);
          });
      return created;
   }

   bool match(const wchar_t *text, uint32_t objectId = 7, time_t timestamp = 1000)
   {
      // Starts as true, so a false result can only come from the parser.
      bool store = true;
      parser->matchEvent(L"svc", 9, 8, text, 0, objectId, timestamp, L"scope", &store, nullptr);
      return store;
   }

   std::unique_ptr<LogParser> parser;
   std::vector<Heard> heard;
};
} // namespace

TEST_F(LogParserMatchTest, MatchingRulesReportTheirEventWithNamedGroupsAndMayKeepRecordsOutOfStorage)
{
   EXPECT_TRUE(match(L"ERROR 42 in disk", 7, 1234));
   ASSERT_EQ(heard.size(), 1u);
   EXPECT_EQ(heard[0].eventCode, 100u);
   EXPECT_EQ(heard[0].tag, L"app");
   EXPECT_EQ(heard[0].objectId, 7u);
   EXPECT_EQ(heard[0].timestamp, 1234);
   EXPECT_EQ(heard[0].repeatCount, 1);
   std::vector<std::pair<std::wstring, std::wstring>> groups{{L"code", L"42"}, {L"module", L"disk"}};
   EXPECT_EQ(heard[0].groups, groups);

   heard.clear();
   EXPECT_TRUE(match(L"ERROR 5"));
   ASSERT_EQ(heard.size(), 1u);
   // The optional part did not match, yet its group keeps its place after code.
   EXPECT_EQ(heard[0].groups[1], std::make_pair(std::wstring(L"module"), std::wstring())) << "an unset group is empty";

   heard.clear();
   EXPECT_FALSE(match(L"DEBUG details")) << "the rule keeps its records out of storage";
   EXPECT_TRUE(heard.empty()) << "a rule without an event raises nothing";
   EXPECT_TRUE(match(L"nothing to see"));
   // Four records were checked since SetUp and two of them matched; clearing heard does not reset
   // these counters.
   EXPECT_EQ(parser->findRuleByName(L"errors")->getCheckCount(), 4u);
   EXPECT_EQ(parser->findRuleByName(L"errors")->getMatchCount(), 2u);
}

TEST_F(LogParserMatchTest, RepeatCountsMatchesWithinTheIntervalAndCountersSurviveAReload)
{
   // The 60 second interval slides: at 1065 the match at 1000 is too old, so 1010, 1059 and 1065
   // give 3 again, and at 1200 only the new match counts.
   struct Case
   {
      time_t at;
      int repeatCount;
   } cases[] = {{1000, 1}, {1010, 2}, {1059, 3}, {1065, 3}, {1200, 1}};
   for (const Case &c : cases)
   {
      heard.clear();
      match(L"retry now", 7, c.at);
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].repeatCount, c.repeatCount) << c.at;
   }

   // Built while the old parser still exists, because restoreCounters reads from it; the move
   // below then destroys the old one.
   std::unique_ptr<LogParser> reloaded = create();
   reloaded->restoreCounters(*parser);
   EXPECT_EQ(reloaded->findRuleByName(L"retries")->getMatchCount(), 5u);
   parser = std::move(reloaded);
   heard.clear();
   match(L"retry again", 7, 1210);
   ASSERT_EQ(heard.size(), 1u);
   EXPECT_EQ(heard[0].repeatCount, 2) << "the interval's matches are taken over";
}

TEST_F(LogParserMatchTest, AbsenceRulesReportSilentObjectsOncePerPeriodAndTheirStateIsCarriedOver)
{
   match(L"alive", 7, 1000);
   match(L"alive", 8, 1200);
   EXPECT_TRUE(heard.empty()) << "an absence rule is quiet while records arrive";

   // Object 7 was last seen at 1000, so its 300 seconds are full at exactly 1300: 1299 is still
   // quiet. Object 8 is not due before 1500.
   parser->checkAbsenceRules(1299);
   EXPECT_TRUE(heard.empty());
   parser->checkAbsenceRules(1300);
   ASSERT_EQ(heard.size(), 1u);
   EXPECT_EQ(heard[0].eventCode, 102u);
   EXPECT_EQ(heard[0].objectId, 7u);
   EXPECT_EQ(heard[0].repeatCount, 0);
   parser->checkAbsenceRules(1400);
   EXPECT_EQ(heard.size(), 1u) << "reported once per period";

   struct Row
   {
      uuid guid;
      uint32_t objectId;
      time_t lastMatch, lastAlert;
   };
   std::vector<Row> saved;
   parser->forEachAbsenceState([&](const uuid &guid, uint32_t objectId, time_t lastMatch, time_t lastAlert)
                               { saved.push_back(Row{guid, objectId, lastMatch, lastAlert}); });
   ASSERT_EQ(saved.size(), 2u);
   // Rows name their rule by guid, which RULES fixes, so the parser created below has a rule with
   // the same one.
   EXPECT_EQ(saved[0].guid.toString(), String(L"6f1c1e2a-0d5b-4c1e-9a47-3d2f1b0c9e11"));
   EXPECT_EQ(saved[0].lastAlert, 1300);

   // A restart: a new parser learns the state from the saved rows.
   parser = create();
   for (const Row &row : saved)
      parser->loadAbsenceState(row.guid, row.objectId, row.lastMatch, row.lastAlert);
   // A default guid belongs to no rule in RULES. Were this row taken as heartbeat state, object 9
   // would be reported below too.
   parser->loadAbsenceState(uuid(), 9, 0, 0);
   heard.clear();
   parser->checkAbsenceRules(1500);
   ASSERT_EQ(heard.size(), 1u) << "object 7 was alerted at 1300, object 8 last seen at 1200";
   EXPECT_EQ(heard[0].objectId, 8u);
   // Object 7 is due 300 seconds after its alert at 1300, object 8 only at 1800. The report from
   // 1500 is still in heard, so the new one has index 1.
   parser->checkAbsenceRules(1600);
   ASSERT_EQ(heard.size(), 2u);
   EXPECT_EQ(heard[1].objectId, 7u);
}
