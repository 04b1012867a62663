// Pattern analysis: the normalisation of messages, a day of syslog with a
// burst, a message every five minutes and one that almost recurs, and the
// bounds on what a large range keeps, reached and not reached.
#include "aikit-fixture.h"
#include "aikit.h"
#include "log-fixture.h"
#include "logs.h"

#include <ovtext.h>

#include <string>
#include <vector>

namespace
{
TEST(LogMessagePatternTest, NumbersAddressesAndHexValuesBecomePlaceholders)
{
   struct Case
   {
      const char *message, *pattern;
   };
   const Case cases[] = {
       {"Interface 12 down", "Interface 12 down"},
       {"Job 12345 failed", "Job <NUM> failed"},
       {"login from 10.1.2.3:4431", "login from <IP>:<NUM>"},
       {"OID 1.3.6.1.4.1", "OID 1.3.<IP>"},
       {"mac 00:1a:2b:3c:4d:5e up", "mac <MAC> up"},
       {"mac 00-1a-2b-3c-4d-5e up", "mac 00-1a-2b-3c-4d-5e up"},
       {"flags 0x1F set", "flags <HEX> set"},
       {"flags 0X1F set", "flags 0X1F set"},
       {"value 0xZZ", "value 0xZZ"},
       {"peer 999.999.999.999", "peer <IP>"},
       {"from 10.0.0.1.", "from 10.0.0.1."},
       {"v1.2.3", "v1.2.3"},
       {"session 550e8400-e29b-41d4-a716-446655440000 closed", "session 550e<NUM>-e29b-41d4-a716-<NUM> closed"},
       {"read /var/log/app/2024/file.log", "read /var/log/app/<NUM>/file.log"},
       {"C:\\data\\0x00ff\\7", "C:\\data\\<HEX>\\7"},
       {"", ""},
   };
   for (const Case &c : cases)
      EXPECT_EQ(NormalizeLogMessage(c.message), c.pattern) << c.message;
}

class LogPatternTest : public AIKitTest
{
 protected:
   // The reader gets both things the analysis asks for: a system right that opens syslog and read
   // access to the node that owns the records.
   void SetUp() override
   {
      AIKitTest::SetUp();
      m_node = AddNode(L"pattern-node");
      m_reader = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | 0x20000000);
      m_node->setUserAccess(m_reader, OBJECT_ACCESS_READ);
   }
   void TearDown() override
   {
      ClearTables({L"syslog"});
      AIKitTest::TearDown();
   }

   // Syslog records of the node at these offsets from FIXTURE_T0, in
   // statements of a few hundred rows.
   void AddRecords(const std::vector<std::pair<int64_t, std::wstring>> &records)
   {
      // Each pass writes up to 200 rows as one INSERT, so 5000 records take 25 statements. An
      // empty list runs none.
      for (size_t first = 0; first < records.size(); first += 200)
      {
         std::wstring sql = L"INSERT INTO syslog (msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin,msg_text) VALUES ";
         // A text goes into the SQL literal as it stands, so callers pass texts without a single
         // quote. The identifier counter goes on between calls, which keeps msg_id unique when a
         // test adds records twice.
         for (size_t i = first; (i < records.size()) && (i < first + 200); i++)
            sql += ((i > first) ? L"," : L"") + std::wstring(L"(") + std::to_wstring(++m_nextId) + L"," + FixtureTime(records[i].first) +
                   L",1," + std::to_wstring(m_nextId % 5) + L"," + std::to_wstring(m_node->getId()) + L",0,'" + records[i].second + L"')";
         ExecuteSQL(sql.c_str());
      }
   }

   // The last parameter is raw JSON put before the closing brace, so it must start with a comma.
   // The mixed case of Syslog also checks that the type is matched without regard to case.
   JsonDocument Analyze(int64_t range, const char *more = "")
   {
      std::string arguments = R"({"log_type": "Syslog", "time_from": ")" + FormatISO8601Timestamp(FIXTURE_T0) + R"(", "time_to": ")" +
                              FormatISO8601Timestamp(FIXTURE_T0 + range) + "\"" + more + "}";
      return CallJson(F_AnalyzeLogPatterns, arguments.c_str(), m_reader);
   }

   // The result is borrowed from the answer and is valid while that JsonDocument lives; a missing
   // section gives null.
   static json_t *Section(json_t *answer, const char *name) { return json_object_get(json_object_get(answer, "patterns"), name); }

   static json_t *Entry(json_t *list, const std::string &pattern)
   {
      size_t index;
      json_t *entry;
      json_array_foreach(list, index, entry) if (Text(entry, "pattern") == pattern) return entry;
      return nullptr;
   }

   std::shared_ptr<Node> m_node;
   uint32_t m_reader = 0;

 private:
   uint64_t m_nextId = 0;
};

TEST_F(LogPatternTest, ADayShowsItsBurstItsRecurringMessageAndWhatIsNew)
{
   std::vector<std::pair<int64_t, std::wstring>> records;
   // 86400 / 300 gives 288 records, three in each bucket of 15 minutes. The number runs from 1000
   // to 1006, so it has four digits each time and the messages fall together as one pattern.
   for (int64_t t = 0; t < 86400; t += 300)
      records.push_back({t, L"poll cycle done in " + std::to_wstring(1000 + t % 7) + L" ms"});
   // Buckets of 15 minutes that hold 3, 4 or 5 records, and a message whose
   // third gap is longer by more than the hour's tolerance.
   for (int64_t bucket = 0; bucket < 96; bucket++)
      for (int64_t i = 0; i < bucket % 3; i++)
         records.push_back({bucket * 900 + 100 * i + 50, L"user login"});
   // The gaps are 3600, 3600 and 4000 seconds. The last one keeps the message out of the recurring
   // list, though the top patterns still count it.
   for (int64_t offset : {100, 3700, 7300, 11300})
      records.push_back({offset, L"drift check"});
   // The 60 records run from 72000 to 72885 and so stay inside bucket 80, which ends at 72900. A
   // later start would spread the burst over two buckets and change the counts below.
   for (int i = 0; i < 60; i++)
      records.push_back({72000 + i * 15, L"link flap from 10.0.0." + std::to_wstring(i + 1)});
   // Two records give a single gap, and they first appear late in the day, yet they must be listed
   // neither as recurring nor as new.
   records.push_back({80000, L"twice seen"});
   records.push_back({80300, L"twice seen"});
   AddRecords(records);

   JsonDocument answer = Analyze(86400);
   ASSERT_NE(answer, nullptr);
   EXPECT_EQ(json_object_get(answer.get(), "truncated"), nullptr);
   EXPECT_EQ(Text(json_object_get(answer.get(), "analysisWindow"), "to"), FormatISO8601Timestamp(FIXTURE_T0 + 86400));

   json_t *bursts = Section(answer.get(), "bursts");
   // The array is borrowed from the answer, so it gets a reference of its own before JsonResult
   // takes it.
   ASSERT_EQ(json_array_size(bursts), 1u) << JsonResult(json_incref(bursts));
   json_t *burst = json_array_get(bursts, 0);
   EXPECT_EQ(Text(burst, "timestamp"), FormatISO8601Timestamp(FIXTURE_T0 + 72000));
   EXPECT_EQ(json_integer_value(json_object_get(burst, "durationSeconds")), 900);
   // Bucket 80 holds 3 polls, 80 % 3 = 2 logins and the 60 link flaps.
   EXPECT_EQ(json_integer_value(json_object_get(burst, "messageCount")), 65);

   json_t *recurring = Section(answer.get(), "recurring");
   // The link flaps come at a steady 15 seconds too, but they are not expected here.
   ASSERT_EQ(json_array_size(recurring), 1u) << JsonResult(json_incref(recurring));
   json_t *poll = json_array_get(recurring, 0);
   EXPECT_EQ(Text(poll, "pattern"), "poll cycle done in <NUM> ms");
   EXPECT_EQ(Text(poll, "intervalDescription"), "5 minutes");
   EXPECT_EQ(json_real_value(json_object_get(poll, "regularity")), 1.0);
   EXPECT_EQ(json_integer_value(json_object_get(poll, "occurrences")), 288);

   json_t *fresh = Section(answer.get(), "newPatterns");
   ASSERT_EQ(json_array_size(fresh), 1u) << JsonResult(json_incref(fresh));
   EXPECT_EQ(JsonResult(json_incref(json_object_get(json_array_get(fresh, 0), "sources"))),
             R"([{"objectId": )" + std::to_string(m_node->getId()) + R"(, "objectName": "pattern-node", "count": 60}])");
   EXPECT_EQ(Text(json_array_get(fresh, 0), "pattern"), "link flap from <IP>");

   json_t *top = Section(answer.get(), "topPatterns");
   EXPECT_EQ(Text(json_array_get(top, 0), "pattern"), "poll cycle done in <NUM> ms");
   EXPECT_EQ(json_integer_value(json_object_get(Entry(top, "twice seen"), "count")), 2);
   EXPECT_EQ(json_integer_value(json_object_get(Entry(top, "drift check"), "count")), 4);

   // An upper-case type picks its one section. A type that names no section gives an empty
   // patterns object instead of an error, and the baseline is still reported.
   JsonDocument onlyBursts = Analyze(86400, R"(, "pattern_type": "BURST")");
   EXPECT_EQ(json_object_size(json_object_get(onlyBursts.get(), "patterns")), 1u);
   EXPECT_EQ(json_array_size(Section(onlyBursts.get(), "bursts")), 1u);
   JsonDocument none = Analyze(86400, R"(, "pattern_type": "anomalies")");
   EXPECT_EQ(json_object_size(json_object_get(none.get(), "patterns")), 0u);
   EXPECT_NE(json_object_get(none.get(), "baseline"), nullptr);
}

TEST_F(LogPatternTest, PastTheBoundsRecordsAreCountedAndTheAnswerSaysItIsTruncated)
{
   // 1000 equal messages just fill the list of times kept for one pattern, so nothing is truncated
   // yet. The next record sets the flag, but the count still rises to 1001.
   std::vector<std::pair<int64_t, std::wstring>> same(1000, {10, L"same again"});
   AddRecords(same);
   EXPECT_EQ(json_object_get(Analyze(3600).get(), "truncated"), nullptr) << "a full list of times";
   AddRecords({{20, L"same again"}});
   JsonDocument moreTimes = Analyze(3600);
   EXPECT_EQ(json_object_get(moreTimes.get(), "truncated"), json_true());
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(Section(moreTimes.get(), "topPatterns"), 0), "count")), 1001);
   ClearTables({L"syslog"});

   std::vector<std::pair<int64_t, std::wstring>> distinct;
   // i / 100 and i % 100 have at most two digits, so normalisation leaves them alone and 50 * 100
   // = 5000 distinct patterns remain. A number of four digits would merge them.
   for (int i = 0; i < 5000; i++)
      distinct.push_back({30, L"item " + std::to_wstring(i / 100) + L" of " + std::to_wstring(i % 100)});
   AddRecords(distinct);
   EXPECT_EQ(json_object_get(Analyze(3600).get(), "truncated"), nullptr) << "every pattern kept";
   // The first text would be pattern 5001 and is dropped; the second matches a pattern already
   // kept, so its count still goes from 1 to 2.
   AddRecords({{40, L"one pattern too many"}, {50, L"item 0 of 0"}});
   JsonDocument morePatterns = Analyze(3600);
   EXPECT_EQ(json_object_get(morePatterns.get(), "truncated"), json_true());
   EXPECT_EQ(Entry(Section(morePatterns.get(), "topPatterns"), "one pattern too many"), nullptr);
   EXPECT_EQ(json_integer_value(json_object_get(Entry(Section(morePatterns.get(), "topPatterns"), "item 0 of 0"), "count")), 2);
}

TEST_F(LogPatternTest, RefusalsComeInTheirOrder)
{
   struct Case
   {
      const char *arguments;
      uint32_t user;
      const char *answer;
   };
   // This user passes the check for the assistant but holds the right for neither syslog nor the
   // event log. The hidden node below is given to nobody, so naming it ends in the access error.
   uint32_t trapsOnly = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | 0x2000);
   AddNode(L"pattern-hidden");
   const Case cases[] = {
       {"{}", m_reader, "Error: log_type parameter is required (syslog, windows_events, snmp_traps, events)"},
       {R"({"log_type": "audit"})", m_reader, "Error: Invalid log_type. Valid values: syslog, windows_events, snmp_traps, events"},
       {R"({"log_type": "syslog"})", trapsOnly, "Error: User does not have permission to view syslog"},
       {R"({"log_type": "events"})", trapsOnly, "Error: User does not have permission to view event log"},
       {R"({"log_type": "syslog", "time_from": "whenever"})", m_reader, "Error: invalid time"},
       {R"({"log_type": "syslog", "object": "pattern-hidden"})", m_reader, "Error: Access denied"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Call(F_AnalyzeLogPatterns, c.arguments, c.user), c.answer) << c.arguments;
}
} // namespace
