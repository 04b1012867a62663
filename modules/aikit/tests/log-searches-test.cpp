// The log searches, statistics and correlation on one data set in the
// four built-in tables: one table of calls, each with its one expected
// answer, run on SQLite and PostgreSQL, and on PostgreSQL again with the
// TimescaleDB column types; filter texts that carry quotes, backslashes,
// wildcards and SQL change nothing but the match, and the statements run
// hold none of the values a call names. Beside it, the period statements
// of every database syntax as golden texts, and a query that fails.
#include "aikit-fixture.h"
#include "aikit.h"
#include "log-fixture.h"
#include "logs.h"

#include <ovcore-config-tools-logs.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-nodes-node.h>
#include <ovcore-topology-neighbors.h>
#include <ovdb.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <functional>
#include <initializer_list>
#include <mutex>
#include <regex>

namespace
{
// The rights are kept as separate bits because each log asks for its own. The tests also use a
// user with 0x400 alone, who can read system and Windows events but is refused syslog and traps.
const uint64_t ALL_LOG_RIGHTS = SYSTEM_ACCESS_AI_ASSISTANT | 0x20000000 | 0x400 | 0x2000;

// "2025-01-01T00:00:10Z" for FixtureTime(10)
std::string Iso(int64_t offset)
{
   return FormatISO8601Timestamp(FIXTURE_T0 + offset);
}

// Gives two JSON members without braces, so that a caller can put further members behind them and
// close the object itself.
std::string Window(int64_t from, int64_t to)
{
   return R"("time_from": ")" + Iso(from) + R"(", "time_to": ")" + Iso(to) + "\"";
}

// "count:member,member,..." of the list: the records a search found, in
// the order it gave them.
std::function<std::string(json_t *)> Listed(const char *list, const char *member)
{
   // The lambda keeps the two pointers and not copies of the texts, so both must outlive it; the
   // callers pass string literals.
   return [list, member](json_t *answer)
   {
      // The number in front comes from the answer's own count member and not from the length of
      // the list, so an answer whose count and records disagree fails the comparison.
      std::string text = std::to_string(json_integer_value(json_object_get(answer, "count"))) + ":";
      size_t index;
      json_t *record;
      json_array_foreach(json_object_get(answer, list), index, record)
      {
         json_t *value = json_object_get(record, member);
         text += (index > 0) ? "," : "";
         // A member that is absent or no string is written as an integer, and json_integer_value
         // gives 0 for a null value. A missing text therefore shows up as 0 and not as an empty
         // place.
         text += json_is_string(value) ? json_string_value(value) : std::to_string(json_integer_value(value));
      }
      return text;
   };
}

std::function<std::string(json_t *)> Whole()
{
   // The projections receive a borrowed document, while JsonResult is given a reference of its own
   // to use up.
   return [](json_t *answer) { return JsonResult(json_incref(answer)); };
}

// One call and its one answer. The projection cuts a JSON answer down to what the case is about;
// an answer that is no JSON object, such as an error text, skips it and is compared whole.
struct LogCall
{
   std::function<std::string(json_t *, uint32_t)> handler;
   std::string arguments;
   bool restricted; // called by the user with the event log right only
   std::function<std::string(json_t *)> project;
   std::string expected;
};

// Two readable nodes and a hidden one share the four log tables, and two users differ in their log
// rights. Each test starts from the same rows, so record numbers such as 3,2,1 can be written
// straight into the expected answers.
class LogSearchTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      // Tests switch this global to another syntax, so the value found here is kept and put back
      // in TearDown.
      m_syntax = g_dbSyntax;
      m_a = AddNode(L"log-node-a");
      m_b = AddNode(L"log-node-b");
      m_hidden = AddNode(L"log-node-hidden");
      m_reader = NewUser(ALL_LOG_RIGHTS);
      m_eventReader = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | 0x400);
      // Both users can read the nodes a and b. Nobody is given the hidden node, which makes its
      // records the ones that must stay out of the answers.
      for (uint32_t user : {m_reader, m_eventReader})
         for (const auto &node : {m_a, m_b})
            node->setUserAccess(user, OBJECT_ACCESS_READ);
      auto neighbors = std::make_shared<LinkLayerNeighbors>();
      // Two links lead to node b and one to the hidden node. The correlation must list b once in
      // spite of the second link, and must leave the hidden neighbour out without an error.
      neighbors->addConnection({1, 11, m_b->getId(), true, LL_PROTO_LLDP, false});
      neighbors->addConnection({2, 12, m_b->getId(), true, LL_PROTO_LLDP, false});
      neighbors->addConnection({3, 13, m_hidden->getId(), true, LL_PROTO_LLDP, false});
      m_a->setLinkLayerNeighbors(neighbors);
      FillLogFixture({m_a->getId(), m_b->getId(), m_hidden->getId()});
   }
   void TearDown() override
   {
      // The syntax goes back before the tables are cleared, so the clearing runs with the syntax
      // of the database really in use.
      g_dbSyntax = m_syntax;
      ClearLogFixture();
      AIKitTest::TearDown();
   }

   // The text with "{A}" and "{B}" put as the nodes' identifiers.
   std::string Ids(std::string text) const
   {
      // Each pass searches from the start again. This ends because the digits put in never contain
      // a mark.
      for (const auto &[mark, id] : {std::pair<std::string, uint32_t>{"{A}", m_a->getId()}, {"{B}", m_b->getId()}})
         for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), std::to_string(id));
      return text;
   }

   // Works through the table without stopping at a mismatch, since the checks are EXPECT and not
   // ASSERT. The variant name in each message tells which run of the same table failed.
   void RunCalls(const std::vector<LogCall> &calls, const char *variant)
   {
      for (const LogCall &call : calls)
      {
         std::string arguments = Ids(call.arguments);
         std::string answer = Call(call.handler, arguments.c_str(), call.restricted ? m_eventReader : m_reader);
         JsonDocument json = Parse(answer);
         // An expected answer can thus be an error text even where the case names a projection:
         // the projection is used for a JSON object, and anything else is compared as it came.
         std::string got = (json_is_object(json.get())) ? call.project(json.get()) : answer;
         // The marks in the expected text are filled in the same way as those in the arguments,
         // since node identifiers are not known before SetUp.
         std::string expected = Ids(call.expected);
         // JSON objects compare without regard to member order: grouped
         // rows come in the database's order.
         if (json_is_object(json.get()))
            EXPECT_EQ(answer, JsonResult(json_incref(json.get()))) << variant << ": " << arguments << ": not the serialiser's text";
         // Both sides are compared as JSON if both can be read as JSON, and as plain text
         // otherwise. A projected list such as 3:3,2,1 is no JSON and takes the second way. Arrays
         // still compare in order, so a search that sorts its records wrongly fails.
         JsonDocument gotJson = Parse(got), expectedJson = Parse(expected);
         if ((gotJson != nullptr) && (expectedJson != nullptr))
            EXPECT_TRUE(json_equal(gotJson.get(), expectedJson.get())) << variant << ": " << arguments << "\n" << got << "\n" << expected;
         else
            EXPECT_EQ(got, expected) << variant << ": " << arguments;
      }
   }

   // The hidden node is kept as a member because tests need its identifier for rows that name it.
   std::shared_ptr<Node> m_a, m_b, m_hidden;
   uint32_t m_reader = 0, m_eventReader = 0;

 private:
   int m_syntax = 0;
};

std::vector<LogCall> SearchCalls()
{
   // One hour covers the first records of each log. Later syslog records lie past it, which shows
   // in the two cases with an end in the year 2200: there the list grows to 6,5,3,2,1, still
   // without record 4.
   const std::string hour = Window(0, 3600);
   // Adds a comma between the window and the extra members unless there are none, since a trailing
   // comma would make the arguments invalid JSON. The lambda holds the hour by reference and must
   // not leave this function.
   auto args = [&hour](const std::string &more) { return "{" + hour + (more.empty() ? "" : ", " + more) + "}"; };
   auto syslog = Listed("messages", "id");
   // Windows events and system events both answer with a list named events, so the two projections
   // are the same and the handler alone tells the cases apart.
   auto windows = Listed("events", "id");
   // The OID cases rest on three records: .1.3.6.1.9, .1.3.6.1.9.1.2 and .1.3.6.1.91. A search for
   // .1.3.6.1.9 must find the first two and not the third, whose text starts with the same
   // characters. A filter ending in an underscore finds none, since the underscore is no wildcard.
   auto traps = Listed("traps", "id");
   // An event code is accepted as a name or a number. An unknown name is an error, while an unused
   // number such as 4000000000 is a valid question with an empty answer. The event with code
   // 999999 has no known name, so its answer leaves out eventName.
   auto events = Listed("events", "id");
   // The generic search leaves the record identifier out of its answer, so syslog records are told
   // apart by their tags: sshd is record 1, cron is record 2 and kern is record 3.
   auto generic = Listed("records", "msg_tag");
   // Filter elements of the wrong type are skipped, not converted: severity "6" and 4 in one list
   // finds only the record with 4. An empty list is no filter, and neither is the string "16". The
   // generic search differs when a list holds no usable element: true and null together match
   // nothing, while a lone null or 1.5 drops the filter. Percent and underscore in a text pattern
   // stand for themselves, so 100% finds record 2 but n_e does not find its done.
   return {
       // syslog: newest first, the hidden node's and later records left out
       {F_SearchSyslog, args(""), false, syslog, "3:3,2,1"},
       {F_SearchSyslog, args(R"("severity": 3)"), false, syslog, "1:1"},
       {F_SearchSyslog, args(R"("severity": ["6", 4])"), false, syslog, "1:3"},
       {F_SearchSyslog, args(R"("severity": [])"), false, syslog, "3:3,2,1"},
       {F_SearchSyslog, args(R"("facility": [1, 16])"), false, syslog, "2:3,2"},
       {F_SearchSyslog, args(R"("text_pattern": "100%")"), false, syslog, "1:2"},
       {F_SearchSyslog, args(R"("text_pattern": "b%done")"), false, syslog, "0:"},
       {F_SearchSyslog, args(R"("text_pattern": "n_e")"), false, syslog, "0:"},
       {F_SearchSyslog, args(R"("text_pattern": "IT'S A\\PATH")"), false, syslog, "1:3"},
       {F_SearchSyslog, args(R"("tag": "sshd")"), false, syslog, "1:1"},
       {F_SearchSyslog, args(R"("tag": "x' OR '1'='1")"), false, syslog, "0:"},
       {F_SearchSyslog, args(R"("object": "log-node-b")"), false, syslog, "1:3"},
       {F_SearchSyslog, args(R"("object": "log-node-hidden")"), false, syslog, "Error: Access denied"},
       {F_SearchSyslog, args(R"("limit": 1)"), false, syslog, "1:3"},
       {F_SearchSyslog, R"({"time_from": "yesterday"})", false, syslog, "Error: invalid time"},
       {F_SearchSyslog, args(""), true, syslog, "Error: User does not have permission to view syslog"},
       {F_SearchSyslog, args(R"("tag": "cron")"), false, Whole(),
        R"({"count": 1, "messages": [{"id": 2, "timestamp": ")" + Iso(20) +
            R"(", "sourceObjectId": {A}, "sourceObjectName": "log-node-a", "facility": 1, "facilityName": "user", "severity": 6, )"
            R"("severityName": "informational", "hostname": "host-a", "tag": "cron", "message": "job 100% done_ok"}]})"},
       // Windows events
       {F_SearchWindowsEvents, args(""), true, windows, "3:3,2,1"},
       {F_SearchWindowsEvents, args(R"("log_name": "Security")"), true, windows, "1:2"},
       {F_SearchWindowsEvents, args(R"("event_source": "App")"), true, windows, "1:3"},
       {F_SearchWindowsEvents, args(R"("severity": [16])"), true, windows, "1:2"},
       {F_SearchWindowsEvents, args(R"("severity": "16")"), true, windows, "3:3,2,1"},
       {F_SearchWindowsEvents, args(R"("event_code": 7036)"), true, windows, "1:1"},
       {F_SearchWindowsEvents, args(R"("text_pattern": "LOGON")"), true, windows, "1:2"},
       {F_SearchWindowsEvents, args(R"("event_source": "App")"), true, Whole(),
        R"({"count": 1, "events": [{"id": 3, "timestamp": ")" + Iso(35) + R"(", "originTimestamp": ")" + Iso(35) +
            R"(", "nodeId": {B}, "nodeName": "log-node-b", "logName": "Application", "eventSource": "App", "severity": 256, )"
            R"("severityName": "unknown", "eventCode": 1000}]})"},
       // SNMP traps: an OID and its subtree, not an OID that goes on with more digits
       {F_SearchSNMPTraps, args(""), false, traps, "3:3,2,1"},
       {F_SearchSNMPTraps, args(R"("trap_oid": ".1.3.6.1.9")"), false, traps, "2:2,1"},
       {F_SearchSNMPTraps, args(R"("trap_oid": ".1.3.6.1.9.1")"), false, traps, "1:2"},
       {F_SearchSNMPTraps, args(R"("trap_oid": ".1.3.6.1._")"), false, traps, "0:"},
       {F_SearchSNMPTraps, args(R"("ip_address": "10.0.0.2")"), false, traps, "1:3"},
       {F_SearchSNMPTraps, args(R"("varbind_pattern": "X=Y")"), false, traps, "1:1"},
       {F_SearchSNMPTraps, args(""), true, traps, "Error: User does not have permission to view trap log"},
       {F_SearchSNMPTraps, args(R"("ip_address": "10.0.0.1", "limit": 2)"), false, Whole(),
        R"({"count": 2, "traps": [{"id": 2, "timestamp": ")" + Iso(22) +
            R"(", "objectId": {A}, "objectName": "log-node-a", "sourceIp": "10.0.0.1", "trapOid": ".1.3.6.1.9.1.2", "varbinds": []}, )"
            R"({"id": 1, "timestamp": ")" +
            Iso(12) +
            R"(", "objectId": {A}, "objectName": "log-node-a", "sourceIp": "10.0.0.1", "trapOid": ".1.3.6.1.9", "varbinds": [)"
            R"({"oid": "a", "value": "1"}, {"oid": "b", "value": "x=y"}]}]})"},
       // system events
       {F_SearchEvents, args(""), true, events, "3:3,2,1"},
       {F_SearchEvents, args(R"("event_code": "SYS_NODE_DOWN")"), true, events, "1:1"},
       {F_SearchEvents, args(R"("event_code": 1)"), true, events, "1:3"},
       {F_SearchEvents, args(R"("event_code": "NO_SUCH_EVENT")"), true, events, "Error: Event \"NO_SUCH_EVENT\" not found"},
       {F_SearchEvents, args(R"("origin": "script")"), true, events, "1:2"},
       {F_SearchEvents, args(R"("origin": "bogus")"), true, events, "Error: Event origin \"bogus\" not found"},
       {F_SearchEvents, args(R"("severity": [0, 1])"), true, events, "2:3,2"},
       {F_SearchEvents, args(R"("tags": "CORE")"), true, events, "1:1"},
       {F_SearchEvents, args(R"("text_pattern": "50%_")"), true, events, "1:2"},
       {F_SearchEvents, args(R"("text_pattern": "0%x")"), true, events, "0:"},
       {F_SearchEvents, args(R"("object": "log-node-a", "limit": 2)"), true, Whole(),
        R"({"count": 2, "events": [{"id": 2, "timestamp": ")" + Iso(21) + R"(", "originTimestamp": ")" + Iso(21) +
            R"(", "sourceObjectId": {A}, "sourceObjectName": "log-node-a", "eventCode": 999999, "severity": 1, "severityName": "warning", )"
            R"("message": "script said 50%_x", "origin": "OVSL"}, {"id": 1, "timestamp": ")" +
            Iso(11) + R"(", "originTimestamp": ")" + Iso(11) +
            R"(", "sourceObjectId": {A}, "sourceObjectName": "log-node-a", "eventCode": 28, "eventName": "SYS_NODE_DOWN", "severity": 3, )"
            R"("severityName": "major", "message": "node down", "tags": ["net", "core"], "origin": "SYSLOG"}]})"},
       {F_SearchEvents, args(R"("object": "log-node-b")"), true, Listed("events", "origin"), "1:UNKNOWN"},
       // any log by its definition; filter keys that name no column add nothing
       {F_SearchLog, args(R"("log_name": "syslog")"), false, generic, "3:kern,cron,sshd"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"severity": [3, 4]})"), false, generic, "2:kern,sshd"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"SEVERITY": [3, true, 4]})"), false, generic, "2:kern,sshd"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"hostname": "host-a"})"), false, generic, "2:cron,sshd"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"x;DROP": 1, "severity; DELETE FROM syslog": 3})"), false, generic,
        "3:kern,cron,sshd"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"msg_tag": "x' OR '1'='1"})"), false, generic, "0:"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"severity": [true, null]})"), false, generic, "0:"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"severity": null, "hostname": 1.5})"), false, generic, "3:kern,cron,sshd"},
       {F_SearchLog, args(R"("log_name": "syslog", "text_pattern": "n_e")"), false, generic, "0:"},
       // numbers past what the 32-bit columns hold, and a number for a text column
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"severity": 99999999999})"), false, generic, "0:"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"severity": [99999999999, 3]})"), false, generic, "1:sshd"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"hostname": 5})"), false, generic, "0:"},
       {F_SearchEvents, args(R"("event_code": 4000000000)"), true, events, "0:"},
       {F_SearchEvents, R"({"time_from": "2025-01-01T00:00:00Z", "time_to": "2200-01-01T00:00:00Z"})", true, events, "3:3,2,1"},
       {F_SearchSyslog, R"({"time_from": "2025-01-01T00:00:00Z", "time_to": "2200-01-01T00:00:00Z"})", false, syslog, "5:6,5,3,2,1"},
       {F_SearchLog, args(R"("log_name": "syslog", "text_pattern": "FAILED")"), false, generic, "1:sshd"},
       {F_SearchLog, args(R"("log_name": "SNMP_TRAP_LOG", "object": "log-node-b")"), false, Listed("records", "trap_oid"), "1:.1.3.6.1.91"},
       {F_SearchLog, args(R"("log_name": "syslog", "object": "log-node-hidden")"), false, generic, "Error: Access denied"},
       {F_SearchLog, args(R"("log_name": "NoSuchLog")"), false, generic, "Error: Log \"NoSuchLog\" not found"},
       {F_SearchLog, args(R"("log_name": "syslog")"), true, generic, "Error: User does not have permission to access this log"},
       {F_SearchLog, args(R"("log_name": "syslog", "filters": {"msg_tag": "cron"})"), false, Whole(),
        R"({"count": 1, "records": [{"msg_timestamp": ")" + FormatISO8601TimestampMs((FIXTURE_T0 + 20) * 1000) +
            R"(", "source_object_id": {A}, "source_object_id_name": "log-node-a", "zone_uin": 0, "facility": 1, "severity": 6, )"
            R"("hostname": "host-a", "msg_tag": "cron", "msg_text": "job 100% done_ok"}]})"},
   };
}

std::vector<LogCall> SummaryCalls()
{
   // The second hour holds one more syslog record, so grouping by hour gives two periods with the
   // counts 1 and 3, and grouping by day gives one period with 4.
   const std::string twoHours = Window(0, 7200);
   // The comma is always written here, so the extra members must not be empty.
   auto args = [&twoHours](const std::string &more) { return "{" + twoHours + ", " + more + "}"; };
   auto statistics = [](json_t *answer) { return JsonResult(json_incref(json_object_get(answer, "statistics"))); };
   // Writes the timeline as type and message pairs with a bar between them, then a space and the
   // summary. With no entries the text starts with that space, as one expected answer below does.
   // The result is no JSON, so it is compared as text and the order of the summary's members
   // counts.
   auto timeline = [](json_t *answer)
   {
      std::string text;
      size_t index;
      json_t *entry;
      json_array_foreach(json_object_get(answer, "timeline"), index, entry)
      {
         text += (index > 0) ? "|" : "";
         text +=
             std::string(json_string_value(json_object_get(entry, "type"))) + " " + json_string_value(json_object_get(entry, "message"));
      }
      return text + " " + JsonResult(json_incref(json_object_get(answer, "summary")));
   };
   const std::string hour = Window(0, 3600);
   // An unknown grouping such as weekly, or severity for traps, gives an empty statistics array
   // and no error. In the first correlation a limit of 2 takes the two earliest records of each
   // log: syslog at 10 and 20 seconds, traps at 12 and 22, merged by time. FALSE switches the
   // neighbours off, but "no" does not. A log the user may not read is left out silently, so its
   // count is 0. objectsInvolved counts the objects looked at, even if none has a record.
   return {
       {F_GetLogStatistics, args(R"("log_type": "SYSLOG")"), false, Whole(),
        R"({"logType": "SYSLOG", "timeRange": {"from": )" + std::to_string(FIXTURE_T0) + R"(, "to": )" + std::to_string(FIXTURE_T0 + 7200) +
            R"(}, "totalCount": 4, "statistics": [{"period": ")" + Iso(3600) + R"(", "count": 1}, {"period": ")" + Iso(0) +
            R"(", "count": 3}], "topSources": [{"objectId": {A}, "objectName": "log-node-a", "count": 3}, {"objectId": {B}, )"
            R"("objectName": "log-node-b", "count": 1}], "severityBreakdown": {"error": 1, "warning": 1, "informational": 2}})"},
       {F_GetLogStatistics, args(R"("log_type": "syslog", "group_by": "DAY")"), false, statistics,
        R"([{"period": ")" + Iso(0) + R"(", "count": 4}])"},
       {F_GetLogStatistics, args(R"("log_type": "syslog", "group_by": "source")"), false, statistics,
        R"([{"objectId": {A}, "objectName": "log-node-a", "count": 3}, {"objectId": {B}, "objectName": "log-node-b", "count": 1}])"},
       {F_GetLogStatistics, args(R"("log_type": "syslog", "group_by": "severity", "object": "log-node-a")"), false, statistics,
        R"([{"severity": 3, "severityName": "error", "count": 1}, {"severity": 6, "severityName": "informational", "count": 2}])"},
       {F_GetLogStatistics, args(R"("log_type": "windows_events", "group_by": "severity")"), true, statistics,
        R"([{"severity": 4, "severityName": "information", "count": 1}, {"severity": 16, "severityName": "auditFailure", "count": 1}, )"
        R"({"severity": 256, "severityName": "unknown", "count": 1}])"},
       {F_GetLogStatistics, args(R"("log_type": "snmp_traps", "group_by": "severity")"), false, Whole(),
        R"({"logType": "snmp_traps", "timeRange": {"from": )" + std::to_string(FIXTURE_T0) + R"(, "to": )" +
            std::to_string(FIXTURE_T0 + 7200) +
            R"(}, "totalCount": 3, "statistics": [], "topSources": [{"objectId": {A}, "objectName": )"
            R"("log-node-a", "count": 2}, {"objectId": {B}, "objectName": "log-node-b", "count": 1}]})"},
       {F_GetLogStatistics, args(R"("log_type": "events", "group_by": "weekly")"), true,
        [](json_t *answer)
        { return JsonResult(json_pack("[OO]", json_object_get(answer, "severityBreakdown"), json_object_get(answer, "statistics"))); },
        R"([{"major": 1, "warning": 1, "normal": 1}, []])"},
       {F_GetLogStatistics, args(R"("log_type": "syslog")"), true, statistics, "Error: User does not have permission to view syslog"},
       {F_GetLogStatistics, args(R"("log_type": "audit")"), false, statistics,
        "Error: Invalid log_type. Valid values: syslog, windows_events, snmp_traps, events"},
       {F_GetLogStatistics, "{}", false, statistics, "Error: log_type parameter is required (syslog, windows_events, snmp_traps, events)"},
       {F_GetLogStatistics, R"({"log_type": "syslog", "time_to": "soon"})", false, statistics, "Error: invalid time"},
       // correlation: the node and its readable neighbour, each log's earliest records
       {F_CorrelateLogs, "{" + hour + R"(, "object": "log-node-a", "log_types": ["SYSLOG", "snmp_traps", 7], "limit_per_source": 2})",
        false, Whole(),
        R"({"correlationWindow": {"from": ")" + Iso(0) + R"(", "to": ")" + Iso(3600) +
            R"("}, "primaryObject": {"id": {A}, "name": "log-node-a"}, "includedObjects": [{"id": {A}, "name": "log-node-a", )"
            R"("relationship": "primary"}, {"id": {B}, "name": "log-node-b", "relationship": "L2_neighbor"}], "timeline": [)"
            R"({"timestamp": ")" +
            Iso(10) +
            R"(", "type": "syslog", "objectId": {A}, "objectName": "log-node-a", "severity": "error", "message": "login failed for bob from )"
            R"(10.1.2.3"}, {"timestamp": ")" +
            Iso(12) +
            R"(", "type": "snmp_trap", "objectId": {A}, "objectName": "log-node-a", "message": ".1.3.6.1.9 a=1;b=x=y;junk"}, )"
            R"({"timestamp": ")" +
            Iso(20) +
            R"(", "type": "syslog", "objectId": {A}, "objectName": "log-node-a", "severity": "informational", "message": "job 100% )"
            R"(done_ok"}, {"timestamp": ")" +
            Iso(22) +
            R"(", "type": "snmp_trap", "objectId": {A}, "objectName": "log-node-a", "message": ".1.3.6.1.9.1.2"}], "summary": )"
            R"({"syslogCount": 2, "trapCount": 2, "eventCount": 0, "windowsEventCount": 0, "objectsInvolved": 2}})"},
       {F_CorrelateLogs, "{" + hour + R"(, "object": "log-node-a", "include_neighbors": "FALSE"})", true, timeline,
        R"(event node down|windows_event service entered running|event script said 50%_x|windows_event logon failure )"
        R"({"syslogCount": 0, "trapCount": 0, "eventCount": 2, "windowsEventCount": 2, "objectsInvolved": 1})"},
       {F_CorrelateLogs, "{" + hour + R"(, "object": "log-node-a", "include_neighbors": "no", "log_types": ["events"]})", true, timeline,
        R"(event node down|event script said 50%_x|event node added )"
        R"({"syslogCount": 0, "trapCount": 0, "eventCount": 3, "windowsEventCount": 0, "objectsInvolved": 2})"},
       {F_CorrelateLogs, "{" + hour + R"(, "object": "log-node-a", "log_types": ["syslog"]})", true, timeline,
        R"( {"syslogCount": 0, "trapCount": 0, "eventCount": 0, "windowsEventCount": 0, "objectsInvolved": 2})"},
       {F_CorrelateLogs, "{" + hour + R"(, "object": "log-node-b", "log_types": ["events"], "limit_per_source": 0})", true, timeline,
        R"(event node added {"syslogCount": 0, "trapCount": 0, "eventCount": 1, "windowsEventCount": 0, "objectsInvolved": 1})"},
       {F_CorrelateLogs, R"({"time_from": "-1h", "object": "log-node-a"})", false, timeline,
        "Error: time_from and time_to parameters are required"},
       {F_CorrelateLogs, R"({"time_from": "later", "time_to": "-1h", "object": "log-node-a"})", false, timeline, "Error: invalid time"},
       {F_CorrelateLogs, "{" + hour + "}", false, timeline, "Error: Object not found"},
       {F_CorrelateLogs, "{" + hour + R"(, "object": "log-node-hidden"})", false, timeline, "Error: Access denied"},
   };
}

// The same table of calls serves each run, so the plain and the TimescaleDB columns are held to
// identical answers.
TEST_F(LogSearchTest, EveryCallGivesItsOneAnswerOnEachDatabaseAndOnTimescale)
{
   std::vector<LogCall> calls = SearchCalls();
   // The temporary vector lives until the loop ends, so its elements can be moved from.
   for (LogCall &call : SummaryCalls())
      calls.push_back(std::move(call));
   RunCalls(calls, "plain");
   if (CurrentBackend() != Backend::PostgreSQL)
      return;
   // Column types and syntax have to change together: the statements built for DB_SYNTAX_TSDB use
   // date_trunc on a timestamp, while the plain ones divide an integer. On the way back the syntax
   // is reset first, so the columns are converted under the same syntax as before.
   UseTimescaleColumns(true);
   g_dbSyntax = DB_SYNTAX_TSDB;
   RunCalls(calls, "timescale");
   g_dbSyntax = DB_SYNTAX_PGSQL;
   UseTimescaleColumns(false);
}

// The texts bound as UTF-8 bytes, so that a bad sequence reaches the table
// as it stands.
void InsertTexts(const wchar_t *sql, std::initializer_list<std::string> texts)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, sql);
   ASSERT_NE(statement, nullptr) << sql;
   // Parameters are numbered from 1 in the order of the list, so a caller gives one text for each
   // question mark in the statement.
   int position = 1;
   for (const std::string &text : texts)
      DBBind(statement, position++, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(text.c_str()), DB_BIND_TRANSIENT);
   EXPECT_TRUE(DBExecute(statement)) << sql;
   // The statement belongs to the connection, so it is freed before the connection goes back to
   // the pool, where another thread may take it.
   DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
}

// Texts as the tables may hold them, in every built-in search's answer:
// the answer is the serialiser's own text of the document it holds, byte
// for byte, and each text reads back as its wide form gives it (a bad
// sequence, which only SQLite keeps, as U+FFFD).
TEST_F(LogSearchTest, AnswersAreTheSerialisersTextWhateverTheRowsHold)
{
   struct StoredText
   {
      std::string bytes;
      bool sqliteOnly;
   };
   // The first four are valid UTF-8 with quotes, backslashes, control characters and characters of
   // two to four bytes. The last two hold a cut sequence, a lone continuation byte, an overlong
   // form, a surrogate and a value past U+10FFFF, which PostgreSQL refuses in a UTF-8 text. None
   // holds a zero byte, since the texts are bound through c_str().
   const StoredText texts[] = {
       {"say \"hi\" \\ C:\\path\\ / end", false},
       {"tab\tline\nfeed\rform\fbell\b\x01\x1f\x7f", false},
       {"St\xC3\xB6rung \xE2\x9C\x93 \xF0\x9F\x98\x80 \xEF\xBF\xBD \xE2\x80\xA8", false},
       {"", false},
       {"cut \xC3 lone \x80 overlong \xC0\xAF", true},
       {"surrogate \xED\xA0\x80 past \xF4\x90\x80\x80 \xFF", true},
   };
   // The usual rows are removed so that each answer holds the rows below and nothing else.
   ClearLogFixture();
   const std::wstring a = std::to_wstring(m_a->getId());
   std::vector<std::string> expected; // newest first, as the searches give them
   // Each text gets a second of its own, starting at 101. Equal times would leave the order of the
   // records open, and the expected list depends on it.
   int64_t offset = 100;
   for (const StoredText &text : texts)
   {
      if (text.sqliteOnly && (CurrentBackend() != Backend::SQLite))
         continue;
      const std::wstring at = FixtureTime(++offset), id = std::to_wstring(offset);
      // The nine zeros turn 101 into 101000000000, an identifier past 32 bits that must come back
      // unharmed. Facility 99 and severity -1 lie outside syslog's ranges of 0 to 23 and 0 to 7,
      // so the answer is also built from values without a standard name.
      InsertTexts((L"INSERT INTO syslog (msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin,hostname,msg_tag,msg_text) "
                   L"VALUES (" +
                   id + L"000000000," + at + L",99,-1," + a + L",0,?,?,?)")
                      .c_str(),
                  {text.bytes, text.bytes, text.bytes});
      // The event code is the largest signed 32-bit number, and the origin time is 0.
      InsertTexts((L"INSERT INTO win_event_log (id,event_timestamp,node_id,zone_uin,origin_timestamp,log_name,event_source,event_severity,"
                   L"event_code,message) VALUES (" +
                   id + L"," + at + L"," + a + L",0,0,?,?,3,2147483647,?)")
                      .c_str(),
                  {text.bytes, text.bytes, text.bytes});
      // The text stands once as the value and once as the name of a variable, so both sides of the
      // equals sign go through the serialiser. None of the texts holds an equals sign or a
      // semicolon, which would split the list elsewhere.
      InsertTexts((L"INSERT INTO snmp_trap_log (trap_id,trap_timestamp,ip_addr,object_id,zone_uin,trap_oid,trap_varlist) VALUES (" + id +
                   L"," + at + L",'10.0.0.9'," + a + L",0,?,?)")
                      .c_str(),
                  {text.bytes, "v=" + text.bytes + ";" + text.bytes + "=v"});
      // The tags hold the text twice with a comma between, so a list member is covered beside the
      // plain message.
      InsertTexts((L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
                   L"event_severity,event_message,root_event_id,event_tags) VALUES (" +
                   id + L",28," + at + L",1,0," + a + L",0,0,2,?,0,?)")
                      .c_str(),
                  {text.bytes, text.bytes + "," + text.bytes});
      // Putting each text in front makes the list newest first. The round trip through the wide
      // form yields the same replacement characters that the answers are expected to carry.
      expected.insert(expected.begin(), WideToUTF8(String(text.bytes.c_str()).cstr()));
   }
   // Built in the same form that Listed gives, so one string serves each log and each member.
   std::string read = std::to_string(expected.size()) + ":";
   for (size_t i = 0; i < expected.size(); i++)
      read += ((i > 0) ? "," : "") + expected[i];
   const std::string arguments = "{" + Window(0, 3600) + "}";
   struct Search
   {
      // The members named here are read back one by one. Variables and tags are not among them;
      // they are covered by the comparison of the whole answer with the serialiser's text.
      std::function<std::string(json_t *, uint32_t)> handler;
      const char *list;
      std::vector<const char *> members;
   };
   const Search searches[] = {
       {F_SearchSyslog, "messages", {"hostname", "tag", "message"}},
       {F_SearchWindowsEvents, "events", {"logName", "eventSource", "message"}},
       {F_SearchSNMPTraps, "traps", {"trapOid"}},
       {F_SearchEvents, "events", {"message"}},
   };
   for (const Search &search : searches)
   {
      std::string answer = Call(search.handler, arguments.c_str(), m_reader);
      JsonDocument json = Parse(answer);
      // This must hold before the projections run, as an error text would leave them nothing to
      // read.
      ASSERT_TRUE(json_is_object(json.get())) << answer;
      EXPECT_EQ(answer, JsonResult(json_incref(json.get())));
      // The empty text has to come back as an empty member. If it were left out, Listed would
      // write 0 in its place and the comparison would fail.
      for (const char *member : search.members)
         EXPECT_EQ(Listed(search.list, member)(json.get()), read) << member;
   }
}

TEST_F(LogSearchTest, TheTablesAreUnchangedAfterHostileFilters)
{
   // The first case puts SQL into a filter key and into a value: the key names no column and is
   // dropped, while the value is compared with msg_tag and matches nothing. The second ends in a
   // backslash after the quote, to try the escaping of a pattern.
   const char *hostile[] = {
       R"({"log_name": "syslog", "time_from": "0", "filters": {"x;DROP TABLE syslog": 1, "msg_tag": "'; DELETE FROM syslog; --"}})",
       R"({"log_name": "syslog", "time_from": "0", "text_pattern": "%'; DELETE FROM syslog; --\\"})",
   };
   for (const char *arguments : hostile)
      EXPECT_EQ(Listed("records", "msg_tag")(Parse(Call(F_SearchLog, arguments, m_reader)).get()), "0:") << arguments;
   // Six is the full number of syslog rows in the data set, counting the hidden node's and the
   // later ones.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM syslog"), L"6");
}

// The text of every statement the database runs while a test watches.
std::mutex g_tracedLock;
// Written by any thread that runs a statement while the tracer is set, so it is touched under
// g_tracedLock.
std::vector<std::wstring> g_traced;

// Has the signature the tracer hook asks for; just the statement text is kept.
void TraceStatement(const wchar_t *query, bool, const wchar_t *)
{
   std::lock_guard<std::mutex> lock(g_tracedLock);
   g_traced.emplace_back(query);
}

// The traced statements on the four log tables, the trace emptied: other
// threads of the server run statements of their own meanwhile.
std::vector<std::wstring> TakeLogStatements()
{
   std::lock_guard<std::mutex> lock(g_tracedLock);
   std::vector<std::wstring> taken;
   // The space after the table name is part of the match, so a statement counts if it goes on
   // behind the name, as one with a WHERE does.
   for (const std::wstring &text : g_traced)
      if (std::regex_search(text, std::wregex(L"FROM (syslog|win_event_log|snmp_trap_log|event_log) ")))
         taken.push_back(text);
   // Statements on other tables are thrown away too, so a call whose result is ignored serves to
   // start afresh.
   g_traced.clear();
   return taken;
}

// Each text value, number, time and object a call names is bound: the
// statements the database runs hold none of them, and hostile texts match
// nothing and change nothing.
TEST_F(LogSearchTest, NoValueACallNamesIsInTheTextOfItsStatements)
{
   // Each text begins with Q7, so one marker is enough to find any of them in a statement, even if
   // the quotes behind it were escaped or doubled.
   const char *const hostileTexts[] = {"Q7'; DELETE FROM syslog; --", "Q7\\' OR '1'='1' --", "Q7%_|[x", "Q7\" OR \"\"=\"",
                                       "Q7') OR ('a'='a"};
   // {T}: the hostile text; 987654 and 987653 stand for numbers, and the
   // window's ends for times.
   const std::string named = Window(0, 3600) + R"(, "object": "log-node-a")";
   struct ValueCall
   {
      std::function<std::string(json_t *, uint32_t)> handler;
      std::string arguments;
      const char *counted; // the member that must be 0, or null for an answer that is no error
   };
   const ValueCall calls[] = {
       {F_SearchLog,
        R"("log_name": "syslog", "text_pattern": {T}, "filters": {"msg_tag": {T}, "hostname": [{T}, 987654], "severity": 987653})",
        "count"},
       {F_SearchLog, R"("log_name": "syslog", "filters": {"severity": [987654, 987653]})", "count"},
       {F_SearchSyslog, R"("severity": [987654], "facility": [987653], "text_pattern": {T})", "count"},
       {F_SearchSyslog, R"("tag": {T})", "count"},
       {F_SearchWindowsEvents, R"("log_name": {T}, "event_source": {T}, "severity": [987654], "event_code": [987653])", "count"},
       {F_SearchWindowsEvents, R"("text_pattern": {T})", "count"},
       {F_SearchSNMPTraps, R"("trap_oid": {T})", "count"},
       {F_SearchSNMPTraps, R"("ip_address": {T}, "varbind_pattern": {T})", "count"},
       {F_SearchEvents, R"("event_code": 987654, "severity": [987653], "tags": {T})", "count"},
       {F_SearchEvents, R"("origin": "syslog", "text_pattern": {T})", "count"},
       {F_GetLogStatistics, R"("log_type": "syslog", "group_by": "hour")", nullptr},
       {F_GetLogStatistics, R"("log_type": "events", "group_by": "severity")", nullptr},
       {F_GetLogStatistics, R"("log_type": "windows_events", "group_by": "source")", nullptr},
       {F_CorrelateLogs, R"("limit_per_source": 5)", nullptr},
       {F_AnalyzeLogPatterns, R"("log_type": "syslog")", nullptr},
   };
   // The window's ends are listed as plain seconds, the form in which they would appear if a
   // statement were put together from text.
   std::vector<std::wstring> forbidden = {L"Q7", L"987654", L"987653", std::to_wstring(FIXTURE_T0), std::to_wstring(FIXTURE_T0 + 3600)};
   // The objects' identifiers as values of a condition, not as digits of
   // other numbers.
   std::wregex objectValue(L"[=(,] *(" + std::to_wstring(m_a->getId()) + L"|" + std::to_wstring(m_b->getId()) + L")(?![0-9])");

   // The checks in the loops below are EXPECT and not ASSERT, so a failure does not leave the test
   // before the tracer is removed again.
   DBSetUtilityQueryTracer(TraceStatement);
   for (const char *text : hostileTexts)
   {
      JsonDocument value(json_string(text));
      // JSON_ENCODE_ANY is needed because the value is a lone string and not an object or array.
      // The result carries its own quotes, which is why the mark in the arguments has none, and
      // the caller has to free it.
      char *quoted = json_dumps(value.get(), JSON_ENCODE_ANY);
      for (const ValueCall &call : calls)
      {
         std::string arguments = "{" + named + ", " + call.arguments + "}";
         // A call may hold the mark several times. The loop ends because none of the hostile texts
         // contains it.
         for (size_t at = arguments.find("{T}"); at != std::string::npos; at = arguments.find("{T}"))
            arguments.replace(at, 3, quoted);
         // Drops what was traced before this call, so that the next take belongs to it.
         TakeLogStatements();
         std::string answer = Call(call.handler, arguments.c_str(), m_reader);
         std::vector<std::wstring> statements = TakeLogStatements();
         JsonDocument json = Parse(answer);
         // A hostile text is a valid value, so the answer must be an ordinary document and not an
         // error.
         EXPECT_TRUE(json_is_object(json.get())) << arguments << "\n" << answer;
         if ((call.counted != nullptr) && json_is_object(json.get()))
            EXPECT_EQ(json_integer_value(json_object_get(json.get(), call.counted)), 0) << arguments;
         // Without this check the loop below would pass for a call whose statements were never
         // traced.
         EXPECT_FALSE(statements.empty()) << arguments;
         for (const std::wstring &statement : statements)
         {
            for (const std::wstring &value : forbidden)
               EXPECT_EQ(statement.find(value), std::wstring::npos) << arguments << "\n" << statement;
            EXPECT_FALSE(std::regex_search(statement, objectValue)) << arguments << "\n" << statement;
         }
      }
      free(quoted);
   }
   // The tracer is taken off before the counting statements run.
   DBSetUtilityQueryTracer(nullptr);
   // The counts are those of the untouched data set, so a row deleted or added by any of the calls
   // would show.
   for (const auto &[table, rows] :
        {std::pair<std::wstring, std::wstring>{L"syslog", L"6"}, {L"win_event_log", L"3"}, {L"snmp_trap_log", L"3"}, {L"event_log", L"4"}})
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM " + table).c_str()), rows) << table;
}

// Each handler that reads the trap table is called while the table is away. An empty list would
// look like a quiet network, so the failure has to reach the caller as an error.
TEST_F(LogSearchTest, AFailedQueryIsAnErrorAndNotAnEmptyAnswer)
{
   ExecuteSQL(L"ALTER TABLE snmp_trap_log RENAME TO snmp_trap_log_away");
   std::string hour = "{" + Window(0, 3600) + "}";
   std::string generic = "{" + Window(0, 3600) + R"(, "log_name": "SnmpTrapLog"})";
   std::string statistics = "{" + Window(0, 3600) + R"(, "log_type": "snmp_traps"})";
   std::string patterns = "{" + Window(0, 3600) + R"(, "log_type": "snmp_traps"})";
   // No log types are named, so the correlation reads the traps among the other logs. One failing
   // log fails the whole answer instead of leaving a gap in the timeline.
   std::string correlation = "{" + Window(0, 3600) + R"(, "object": "log-node-a"})";
   EXPECT_EQ(Call(F_SearchSNMPTraps, hour.c_str(), m_reader), "Error: database query failed");
   EXPECT_EQ(Call(F_SearchLog, generic.c_str(), m_reader), "Error: database query failed");
   EXPECT_EQ(Call(F_GetLogStatistics, statistics.c_str(), m_reader), "Error: database query failed");
   EXPECT_EQ(Call(F_AnalyzeLogPatterns, patterns.c_str(), m_reader), "Error: database query failed");
   EXPECT_EQ(Call(F_CorrelateLogs, correlation.c_str(), m_reader), "Error: database query failed");
   // The name is put back before the test ends, because TearDown and later tests expect the table.
   // The checks above are EXPECT, so this line is reached when they fail.
   ExecuteSQL(L"ALTER TABLE snmp_trap_log_away RENAME TO snmp_trap_log");
}

// Module logs: one whose only time column holds milliseconds without the
// primary flag, and one without an object column or a time column.
const OVCORE_LOG MODULE_LOGS[] = {
    {L"ModuleProbeLog",
     L"aikit_probe_log",
     L"id",
     nullptr,
     0,
     nullptr,
     {{L"id", nullptr, 6, LC_RECORD_ID},
      {L"seen", nullptr, 21, 0},
      {L"node", nullptr, 2, 0},
      {L"note", nullptr, 0, 0},
      {nullptr, nullptr, 0, 0}}},
    {L"ModuleCounterLog", L"aikit_probe_log", L"id", L"node", 0, nullptr, {{L"id", nullptr, 6, LC_RECORD_ID}, {nullptr, nullptr, 0, 0}}},
    {nullptr, nullptr, nullptr, nullptr, 0, nullptr, {{nullptr, nullptr, 0, 0}}}};

TEST_F(LogSearchTest, AModuleLogIsSearchedByItsOwnColumnsAndTimeUnit)
{
   ExecuteSQL(L"CREATE TABLE aikit_probe_log (id integer not null, seen bigint not null, node integer not null, note varchar(20) null)");
   // The times are in milliseconds: one lies 10 seconds into the window, one a single millisecond
   // before it and one 5 seconds in. Bounds taken in seconds would not pick the first and the
   // third.
   std::wstring inside = std::to_wstring((FIXTURE_T0 + 10) * 1000), outside = std::to_wstring(FIXTURE_T0 * 1000 - 1),
                earlier = std::to_wstring((FIXTURE_T0 + 5) * 1000);
   std::wstring hidden = std::to_wstring(m_hidden->getId());
   // Record 1 points to the hidden node and record 3 to an object number with no name to show. The
   // NULL note of record 3 must be left out of the answer and not written as an empty text.
   ExecuteSQL((L"INSERT INTO aikit_probe_log VALUES (1," + inside + L"," + hidden + L",'in'),(2," + outside + L",0,'before'),(3," +
               earlier + L",999999,NULL)")
                  .c_str());
   // The log becomes known through a module entry added at the end of the list. The array it
   // points to is static, so it outlives the entry.
   g_moduleList.addPlaceholder()->logs = MODULE_LOGS;
   // No object column: "object" is not read, not even for an object the
   // user may not read; that object's record stays, without its name.
   std::string arguments = "{" + Window(0, 3600) + R"(, "log_name": "moduleprobelog", "object": "log-node-hidden"})";
   EXPECT_EQ(Call(F_SearchLog, arguments.c_str(), m_eventReader),
             R"({"count": 2, "records": [{"id": 1, "seen": ")" + FormatISO8601TimestampMs((FIXTURE_T0 + 10) * 1000) + R"(", "node": )" +
                 std::to_string(m_hidden->getId()) + R"(, "note": "in"}, {"id": 3, "seen": ")" +
                 FormatISO8601TimestampMs((FIXTURE_T0 + 5) * 1000) + R"(", "node": 999999}]})");
   // A search without a time range makes no sense to this handler, so a log with no time column is
   // refused before any record is read.
   EXPECT_EQ(Call(F_SearchLog, R"({"log_name": "ModuleCounterLog"})", m_eventReader), "Error: Log does not have a timestamp column");
   // Removes the last entry, which is the placeholder as long as nothing else was added meanwhile.
   // It goes before the table is dropped, so that no registered log names a missing table.
   g_moduleList.remove(g_moduleList.size() - 1);
   ExecuteSQL(L"DROP TABLE aikit_probe_log");
}

// Compares statement texts and runs none of them, so syntaxes without a database at hand are
// covered as well. A period is the start of its hour or day: 7199 / 3600 rounds down to 1 and
// gives 3600.
TEST(LogPeriodStatementTest, PeriodsAreWholeMultiplesOnEverySyntax)
{
   struct Case
   {
      int syntax;
      const wchar_t *hour;
      const wchar_t *day;
   };
   // Five syntaxes share this text. FLOOR makes the quotient whole even where dividing integers
   // gives a fraction; without it the multiplication would return the original time and each
   // second would be a period of its own.
   const wchar_t *floorHour = L"SELECT FLOOR(msg_timestamp / 3600) * 3600 AS period, COUNT(*) AS cnt FROM syslog WHERE 1=1 GROUP BY period "
                              L"ORDER BY period DESC";
   const wchar_t *floorDay = L"SELECT FLOOR(msg_timestamp / 86400) * 86400 AS period, COUNT(*) AS cnt FROM syslog WHERE 1=1 GROUP BY "
                             L"period ORDER BY period DESC";
   // MySQL has DIV for whole division. The TimescaleDB column is a timestamp and cannot be
   // divided, so date_trunc cuts it and date_part turns the result back into seconds.
   const Case cases[] = {
       {DB_SYNTAX_MYSQL,
        L"SELECT (msg_timestamp DIV 3600) * 3600 AS period, COUNT(*) AS cnt FROM syslog WHERE 1=1 GROUP BY period ORDER BY period DESC",
        L"SELECT (msg_timestamp DIV 86400) * 86400 AS period, COUNT(*) AS cnt FROM syslog WHERE 1=1 GROUP BY period ORDER BY period DESC"},
       {DB_SYNTAX_MSSQL, floorHour, floorDay},
       {DB_SYNTAX_ORACLE, floorHour, floorDay},
       {DB_SYNTAX_DB2, floorHour, floorDay},
       {DB_SYNTAX_PGSQL, floorHour, floorDay},
       {DB_SYNTAX_SQLITE, floorHour, floorDay},
       {DB_SYNTAX_TSDB,
        L"SELECT date_part('epoch', date_trunc('hour', msg_timestamp))::bigint AS period, COUNT(*) AS cnt FROM syslog WHERE 1=1 GROUP BY "
        L"period ORDER BY period DESC",
        L"SELECT date_part('epoch', date_trunc('day', msg_timestamp))::bigint AS period, COUNT(*) AS cnt FROM syslog WHERE 1=1 GROUP BY "
        L"period ORDER BY period DESC"},
   };
   // This test has no fixture to restore the global syntax, so it saves the value itself and puts
   // it back after the loop.
   int saved = g_dbSyntax;
   for (const Case &c : cases)
   {
      g_dbSyntax = c.syntax;
      // The condition 1=1 stands in for the filters, which keeps the golden text down to the
      // period part. The last argument chooses between hours and days.
      EXPECT_EQ(std::wstring(PeriodCountQuery(*FindBuiltInLogType("syslog"), LogStatement(L"1=1"), false).text()), c.hour) << c.syntax;
      EXPECT_EQ(std::wstring(PeriodCountQuery(*FindBuiltInLogType("syslog"), LogStatement(L"1=1"), true).text()), c.day) << c.syntax;
   }
   g_dbSyntax = saved;
}
} // namespace
