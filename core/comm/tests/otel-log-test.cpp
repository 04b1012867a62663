// The OpenTelemetry log receiver on a database made by the creation script
// (SQLite, and the PostgreSQL test server where the writer batches rows):
// rules to events, absence state across a restart, record texts that would
// break quoted SQL, a row the database refuses, and bounded queues. The
// fenced server of the last test stays fenced for the rest of the process.
#include "../log-table-writer.h"
#include "../otel-log-writer.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "wait-for-events.h"
#include "wait-until.h"

#include <ovcore-comm-log-counters.h>
#include <ovcore-comm-otel.h>
#include <ovcore-comm-queues.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-objects-status.h>
#include <ovcore-server.h>

#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace
{
// Queues OpenTelemetry records and checks what becomes of them. A record passes a processing
// thread, which runs the parser rules and raises events, and then a writer, which stores it in
// otel_log. Both work behind the test's back, so the tests wait for rows, events, counters or
// queue sizes instead of reading them at once. The fixture writes settings and rules before it
// starts the receiver, and stops the receiver before it lets go of the node the records name.
const uint32_t ERROR_EVENT = 100001;
// Each code is tied to the rules by name: code 100002 is raised by a rule whose event is
// TEST_EVENT_100002.
const uint32_t SILENCE_EVENT = 100002;
const wchar_t *HEARTBEAT_GUID = L"0b9c6a4e-8f61-4d3e-a1c2-5e7f9d0b3a21";

// Lets a test put a node straight into a status such as NORMAL or UNMANAGED, with no poll to work
// it out.
class TestNode : public Node
{
 public:
   using Node::Node;
   void setStatusValue(int status) { m_status = status; }
};

std::wstring Rules()
{
   // The pattern sits inside XML, so its angle brackets are escaped and the parser sees a group
   // named disk. A record can meet several rules: "DEBUG disk sdd failed" raises the event of
   // "disks" and is kept out of the log by "chatter". The heartbeat rule has a fixed guid because
   // its saved state is found by it.
   return std::wstring(L"<parser name=\"otel\"><rules>"
                       L"<rule name=\"disks\"><match>disk (?&lt;disk&gt;\\w+) failed</match><event tag=\"storage\">TEST_EVENT_100001</event></rule>"
                       L"<rule name=\"chatter\" store=\"false\"><match>^DEBUG</match></rule>"
                       L"<rule name=\"heartbeat\" guid=\"") +
          HEARTBEAT_GUID +
          L"\"><match>^heartbeat$</match><absence>5</absence><event>TEST_EVENT_100002</event></rule>"
          L"</rules></parser>";
}

// The caller hands the result to QueueOtelLog and must not touch it afterwards. A null body stays
// null and ends up as NULL in the table.
OtelLogRecord *Record(uint32_t nodeId, const wchar_t *body)
{
   auto record = new OtelLogRecord();
   record->nodeId = nodeId;
   // Milliseconds. The odd 123 shows that an event keeps whole seconds only.
   record->originTimestamp = static_cast<int64_t>(time(nullptr)) * 1000 + 123;
   record->severityNumber = 17;
   // Appears in the event as otelSeverity 8, which is 1 << 3.
   record->severity = 3;
   wcscpy(record->serviceName, L"db");
   wcscpy(record->scopeName, L"io");
   if (body != nullptr)
      record->body = wcsdup(body);
   return record;
}

int StoredRows()
{
   // A count gives one row even for an empty table, so stoi has a number to read.
   return std::stoi(QueryValue(L"SELECT count(*) FROM otel_log"));
}

class OtelLogTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      // Made once for the suite, since the pool is a global that the tests share.
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      DefineEventTemplates({ERROR_EVENT, SILENCE_EVENT});
   }

   void SetUp() override
   {
      // Tests compare absolute row counts, so rows of an earlier test would spoil them. The
      // absence state goes too, because the next start loads it.
      ExecuteSQL(L"DELETE FROM otel_log");
      ExecuteSQL(L"DELETE FROM lp_absence_state");
      // Storage and rules are written anew for each test, since one test turns storage off and
      // another leaves a rule set that does not load.
      ASSERT_TRUE(ConfigWriteStr(L"OTLP.Logs.EnableStorage", L"1", true));
      ASSERT_TRUE(ConfigWriteCLOB(L"OpenTelemetryLogParser", Rules().c_str(), true));
      node = Insert(std::make_shared<TestNode>(L"otel-node", Address(L"10.7.7.7"), 0));
      node->setStatusValue(STATUS_NORMAL);
      StartOtelLogProcessing();
      // Done last, so that events queued while the node was made and the receiver started do not
      // count in the test's first wait.
      DropQueuedEvents();
   }
   void TearDown() override
   {
      // The receiver stops before the node and the store go, so no record is still being matched
      // to an object that is being removed.
      StopOtelLogProcessing();
      node.reset();
      ResetObjectStore();
      DropQueuedEvents();
   }

   // Empty queues do not mean finished work: a thread may still hold the record it took last.
   // Follow this with a stop, or with a wait for the result itself.
   static bool Drained() { return GetOtelLogProcessorQueueSize() == 0 && GetOtelLogWriterQueueSize() == 0; }

   std::shared_ptr<TestNode> node;
};
} // namespace

TEST_F(OtelLogTest, MatchingRecordsRaiseEventsOfTheirNodeAndFlaggedRecordsStayOutOfTheLog)
{
   OtelLogRecord *record = Record(node->getId(), L"disk sda failed");
   record->attributes.set(L"host.name", L"n1");
   // Read before queueing, because the record belongs to the receiver from then on.
   int64_t originSeconds = record->originTimestamp / 1000;
   QueueOtelLog(record);

   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   const Event &event = *events[0];
   EXPECT_EQ(event.getCode(), ERROR_EVENT);
   EXPECT_EQ(event.getSourceId(), node->getId());
   EXPECT_EQ(event.getOrigin(), EventOrigin::OPENTELEMETRY);
   EXPECT_EQ(event.getOriginTimestamp(), originSeconds);
   EXPECT_EQ(event.getTags().count(L"storage"), 1u);
   // The order counts as well: the named groups of the rule come first, then the fixed parameters,
   // then the record's own attributes.
   std::vector<std::pair<std::wstring, std::wstring>> expected{{L"disk", L"sda"},          {L"otelService", L"db"},
                                                               {L"otelScope", L"io"},       {L"otelSeverityNumber", L"17"},
                                                               {L"otelSeverity", L"8"},     {L"repeatCount", L"1"},
                                                               {L"message", L"disk sda failed"}, {L"host.name", L"n1"}};
   std::vector<std::pair<std::wstring, std::wstring>> parameters;
   for (int i = 0; i < event.getParameters().size(); i++)
      parameters.emplace_back(event.getParameters().getName(i), event.getParameters().getValue(i));
   EXPECT_EQ(parameters, expected);

   // No event for a node that does not exist, nor for an unmanaged one.
   auto unmanaged = Insert(std::make_shared<TestNode>(L"unmanaged", Address(L"10.7.7.8"), 0));
   unmanaged->setStatusValue(STATUS_UNMANAGED);
   QueueOtelLog(Record(999999, L"disk sdb failed"));
   QueueOtelLog(Record(unmanaged->getId(), L"disk sdc failed"));
   QueueOtelLog(Record(node->getId(), L"DEBUG disk sdd failed"));
   // Two are asked for although one is due, so that an event wrongly raised for the missing or the
   // unmanaged node would be caught.
   std::vector<std::unique_ptr<Event>> more = WaitForEvents(2);
   ASSERT_EQ(more.size(), 1u);
   // The first parameter is the captured disk, so sdd shows that the one event came from the DEBUG
   // record.
   EXPECT_STREQ(more[0]->getParameters().getValue(0), L"sdd");

   // The three rows are sda, sdb and sdc: a record is stored even when its node is missing or
   // unmanaged and gets no event.
   EXPECT_TRUE(WaitUntil([] { return StoredRows() == 3; })) << "the DEBUG record is kept out";
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM otel_log WHERE body LIKE 'DEBUG%'"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT attributes FROM otel_log WHERE body='disk sda failed'"), L"{\"host.name\":\"n1\"}");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM otel_log WHERE attributes IS NULL"), L"2") << "no attributes is NULL";
   // The DEBUG record was queued last. Had it used up an id, the counter would be ahead of the
   // highest stored one.
   EXPECT_EQ(std::to_wstring(GetFirstFreeOtelLogId() - 1), QueryValue(L"SELECT max(id) FROM otel_log")) << "the counter the shutdown saves";
}

// Unlike the other receivers' parsers, a rule set that does not load leaves
// none: the rules in force before match no more.
TEST_F(OtelLogTest, ARuleSetThatDoesNotLoadLeavesNoParser)
{
   LogCapture log;
   ASSERT_TRUE(ConfigWriteCLOB(L"OpenTelemetryLogParser", L"<parser><rules><rule>", true));
   InitOtelLogParser();
   EXPECT_TRUE(log.contains(L"Cannot initialize OpenTelemetry log parser")) << log.dump();
   // This text matches the rules of SetUp, so a stored row without an event tells that those rules
   // are gone.
   QueueOtelLog(Record(node->getId(), L"disk sda failed"));
   ASSERT_TRUE(WaitUntil([] { return StoredRows() == 1; }));
   EXPECT_TRUE(WaitForEvents(1, 200).empty()) << "the record went past the parser before it was stored";
}

TEST_F(OtelLogTest, WithStorageOffNothingIsWrittenButEventsAreRaised)
{
   ASSERT_TRUE(ConfigWriteStr(L"OTLP.Logs.EnableStorage", L"0", true));
   QueueOtelLog(Record(node->getId(), L"disk sda failed"));
   EXPECT_EQ(WaitForEvents(1).size(), 1u);
   EXPECT_TRUE(WaitUntil(Drained));
   // The stop ends both threads, so no write can still be under way when the rows are counted.
   StopOtelLogProcessing();
   EXPECT_EQ(StoredRows(), 0);
   // Started again so that TearDown finds a running receiver to stop.
   StartOtelLogProcessing();
}

TEST_F(OtelLogTest, AbsenceStateIsSavedAtStopAndLoadedAtTheNextStart)
{
   OtelLogRecord *record = Record(node->getId(), L"heartbeat");
   // The heartbeat is dated 60 seconds back, well past the 5 of its rule, so the absence is
   // overdue at once and the test need not wait for it.
   record->originTimestamp = (static_cast<int64_t>(time(nullptr)) - 60) * 1000;
   QueueOtelLog(record);
   // A record meets the parser before it is stored, so once the row is there the rule has seen the
   // heartbeat.
   EXPECT_TRUE(WaitUntil([] { return StoredRows() == 1; }));
   EXPECT_TRUE(WaitForEvents(1, 200).empty()) << "a record an absence rule expects raises nothing";

   StopOtelLogProcessing();
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM lp_absence_state WHERE parser_type='O'"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT rule_guid FROM lp_absence_state"), std::wstring(HEARTBEAT_GUID));
   EXPECT_EQ(QueryValue(L"SELECT object_id FROM lp_absence_state"), std::to_wstring(node->getId()));

   // The next start knows only what the table says.
   auto other = Insert(std::make_shared<TestNode>(L"other", Address(L"10.7.7.9"), 0));
   other->setStatusValue(STATUS_NORMAL);
   // The saved row is moved to another node while the receiver is down. An event for that node can
   // then come only from the table, not from state left in memory.
   ExecuteSQL((L"UPDATE lp_absence_state SET object_id=" + std::to_wstring(other->getId())).c_str());
   StartOtelLogProcessing();
   CheckOtelLogAbsenceRules();
   // The request for a second event leaves time for one about the first node, which would mean
   // that old state survived the restart.
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(2, 500);
   ASSERT_EQ(events.size(), 1u) << "the loaded state knows the node went silent";
   EXPECT_EQ(events[0]->getCode(), SILENCE_EVENT);
   EXPECT_EQ(events[0]->getSourceId(), other->getId());
}

TEST_F(OtelLogTest, TextsThatWouldBreakQuotedSQLAreStoredAsSent)
{
   const wchar_t body[] = L"it's \"quoted\" \\ back\\slash'); DELETE FROM otel_log; --\0after the NUL";
   OtelLogRecord *record = Record(node->getId(), nullptr);
   // Copied by byte size, since wcsdup would stop at the NUL in the middle and the tail would
   // never reach the receiver.
   record->body = static_cast<wchar_t *>(malloc(sizeof(body)));
   memcpy(record->body, body, sizeof(body));
   record->attributes.set(L"k'\"\\", L"v'\"\\");
   wcscpy(record->serviceName, L"o'neil\\");
   QueueOtelLog(record);
   QueueOtelLog(Record(node->getId(), nullptr));

   ASSERT_TRUE(WaitUntil([] { return StoredRows() == 2; }));
   // The wstring is built from the array as a C string, so it ends at the same NUL as the stored
   // body is expected to.
   EXPECT_EQ(QueryValue(L"SELECT body FROM otel_log WHERE service_name='o''neil\\'"), std::wstring(body)) << "the body ends at the NUL";
   // In the JSON text the double quote and the backslash each gain a backslash, while the
   // apostrophe stays as it is.
   EXPECT_EQ(QueryValue(L"SELECT attributes FROM otel_log WHERE body IS NOT NULL"), L"{\"k'\\\"\\\\\":\"v'\\\"\\\\\"}");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM otel_log WHERE body IS NULL"), L"1");
}

TEST_F(OtelLogTest, ARowTheDatabaseRefusesIsTheOnlyOneLost)
{
   // Stopped first, so that the writer is not using the table while it is replaced.
   StopOtelLogProcessing();
   ExecuteSQL(L"DROP TABLE otel_log");
   // The same sixteen columns that the insert statement names, plus a check that refuses node
   // 4242. The check makes one chosen record fail inside the database.
   ExecuteSQL(L"CREATE TABLE otel_log (id bigint not null, log_timestamp bigint not null, origin_timestamp bigint not null, "
              L"observed_timestamp bigint not null, node_id integer not null CHECK (node_id <> 4242), zone_uin integer not null, "
              L"service_name varchar(127), scope_name varchar(127), severity_number integer not null, severity_text varchar(31), "
              L"trace_id varchar(32), span_id varchar(16), flags integer not null, dropped_attributes_count integer not null, "
              L"body text, attributes text, PRIMARY KEY(id))");
   StartOtelLogProcessing();
   // The counters run on through the whole process, so only the difference is compared.
   uint64_t refusedBefore = GetOtelLogCounters().refused;

   LogCapture log(2);
   // The refused record stands in the middle, so losing its whole batch, or all that follows it,
   // would leave fewer than four rows.
   for (uint32_t nodeId : {1u, 2u, 4242u, 3u, 4u})
      QueueOtelLog(Record(nodeId, L"a record"));
   ASSERT_TRUE(WaitUntil([&] { return GetOtelLogCounters().refused == refusedBefore + 1 && StoredRows() == 4; }));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM otel_log WHERE node_id=4242"), L"0");
   EXPECT_EQ(log.count(L"of node 4242 refused by the database"), 1u);

   QueueOtelLog(Record(5, L"after the refusal"));
   EXPECT_TRUE(WaitUntil([] { return StoredRows() == 5; })) << "the writer goes on";
}

TEST(OtelLogStatements, TimescaleDBWritesTheLogTimeThroughItsFunction)
{
   // Two records give two groups of sixteen placeholders, and only log_timestamp, the second
   // column, goes through the function.
   EXPECT_EQ(std::wstring(OtelLogInsertStatement(2, DB_SYNTAX_TSDB).cstr()),
             L"INSERT INTO otel_log (id,log_timestamp,origin_timestamp,observed_timestamp,node_id,zone_uin,service_name,scope_name,"
             L"severity_number,severity_text,trace_id,span_id,flags,dropped_attributes_count,body,attributes) VALUES "
             L"(?,ms_to_timestamptz(?),?,?,?,?,?,?,?,?,?,?,?,?,?,?),(?,ms_to_timestamptz(?),?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT DO NOTHING");
   std::wstring single = OtelLogInsertStatement(1, DB_SYNTAX_SQLITE).cstr();
   // The comparison runs to the end of the text, so it also shows that SQLite gets no conflict
   // clause.
   EXPECT_EQ(single.substr(single.find(L" VALUES ")), L" VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

   // The transaction size is rounded up to whole statements: 1000 records at 300 per statement
   // need 4 statements, so 1200. A limit of 50 still takes one full statement of 100, and zeros
   // give 1.
   struct Case
   {
      int perStatement, perTransaction, expected;
   } cases[] = {{300, 1000, 1200}, {100, 50, 100}, {100, 1000, 1000}, {0, 0, 1}};
   for (const Case &c : cases)
      EXPECT_EQ(LogRecordsPerTransaction(c.perStatement, c.perTransaction), c.expected) << c.perStatement << "/" << c.perTransaction;
}

// Last: the fence cannot be lifted again in this process.
TEST_F(OtelLogTest, FullQueuesDropAndCountRecordsAlsoWhileFenced)
{
   ASSERT_TRUE(ConfigWriteStr(L"OTLP.Logs.MaxQueueSize", L"3", true));
   HASetFenced();
   // The writer takes this record, finds the server fenced and ends. From here on nothing empties
   // its queue.
   QueueOtelLog(Record(node->getId(), L"taken by the writer, which then ends"));
   ASSERT_TRUE(WaitUntil(Drained));
   uint64_t droppedBefore = GetOtelLogCounters().dropped;

   // One at a time, so that it is the writer's queue that fills.
   LogCapture log(2);
   for (int i = 0; i < 10; i++)
   {
      QueueOtelLog(Record(node->getId(), L"a record"));
      ASSERT_TRUE(WaitUntil([] { return GetOtelLogProcessorQueueSize() == 0; }));
   }
   // The processing thread may still hold the last record it took off its queue.
   auto droppedReach = [&](uint64_t count) { return WaitUntil([&] { return GetOtelLogCounters().dropped >= count; }); };
   // Ten records meet a queue with room for three, so seven are dropped. The wait accepts more
   // than seven, and the exact count is checked afterwards.
   EXPECT_TRUE(droppedReach(droppedBefore + 7));
   EXPECT_EQ(GetOtelLogWriterQueueSize(), 3);
   EXPECT_EQ(GetOtelLogCounters().dropped, droppedBefore + 7);
   EXPECT_EQ(log.count(L"OpenTelemetry log writer queue is full (3 records)"), 1u) << "one line for the episode";
   EXPECT_EQ(StoredRows(), 0);

   // A flood the processing thread cannot keep up with drops at its queue.
   for (int i = 0; i < 10000; i++)
      QueueOtelLog(Record(node->getId(), L"a record"));
   // The writer's queue is still full, so all 10000 are lost at one queue or the other. How many
   // at which depends on timing, but the sum does not.
   EXPECT_TRUE(droppedReach(droppedBefore + 7 + 10000));
   EXPECT_EQ(GetOtelLogCounters().dropped, droppedBefore + 7 + 10000);
}
