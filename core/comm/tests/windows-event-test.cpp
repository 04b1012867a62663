// Windows event processing on a database made by the creation script
// (SQLite, and the PostgreSQL test server where a refused row aborts the
// transaction): the event data read from the records' XML, records the
// test agent relays matched against the parser's rules and stored, a rule
// set that does not load, and the writer's batches.
#include "../windows-event-service.h"
#include "agent-connection-test-fixture.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "test-agent-events.h"

#include <ovcore-comm-log-counters.h>
#include <ovcore-comm-queues.h>
#include <ovcore-comm-traffic.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-server.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
const uint32_t LOGON_FAILURE_EVENT = 100002;
const wchar_t *RULES =
    L"<parser name=\"winevt\"><rules>"
    L"<rule name=\"logon\"><match>failed for (?&lt;user&gt;\\w+)</match><event tag=\"logon\">TEST_EVENT_100002</event></rule>"
    L"<rule name=\"chatter\" store=\"false\"><match>^DEBUG</match></rule>"
    L"</rules></parser>";

const char *SECURITY_EVENT_XML = "<Event xmlns=\"http://schemas.microsoft.com/win/2004/08/events/event\">"
                                 "<System><Provider Name=\"Microsoft-Windows-Security-Auditing\"/><EventID>4625</EventID>"
                                 "<EventRecordID>5000000123</EventRecordID></System>"
                                 "<EventData><Data Name=\"TargetUserName\">mallory</Data><Data Name=\"IpAddress\">10.1.2.3</Data>"
                                 "</EventData></Event>";

int Rows(const std::wstring &condition = L"1=1")
{
   return std::stoi(QueryValue((L"SELECT count(*) FROM win_event_log WHERE " + condition).c_str()));
}

std::wstring Column(const wchar_t *column, const std::wstring &condition)
{
   return QueryValue((std::wstring(L"SELECT ") + column + L" FROM win_event_log WHERE " + condition).c_str());
}

class WindowsEventTest : public AgentConnectionExTest
{
 protected:
   static void SetUpTestSuite()
   {
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      DefineEventTemplates({LOGON_FAILURE_EVENT});
   }

   void SetUp() override
   {
      AgentConnectionExTest::SetUp();
      ClearTables({L"win_event_log", L"lp_absence_state"});
      ASSERT_TRUE(ConfigWriteStr(L"WindowsEvents.EnableStorage", L"1", true));
      ASSERT_TRUE(ConfigWriteCLOB(L"WindowsEventParser", RULES, true));
      StartWindowsEventProcessing();
      session = connect(node->getId());
      ASSERT_NE(session, nullptr);
   }
   void TearDown() override
   {
      StopWindowsEventProcessing();
      AgentConnectionExTest::TearDown();
   }

   uint32_t push(const RelayedWindowsEvent &record) { return PushRelayedWindowsEvent(*session, ++m_lastRecordId, 0, record); }

   std::shared_ptr<TestAgentSession> session;

 private:
   uint64_t m_lastRecordId = 0;
};

// A record as the agent connection builds it from the agent's message.
WindowsEvent *Record(uint32_t nodeId, const wchar_t *message)
{
   OVCPMessage msg(CMD_WINDOWS_EVENT, 1);
   msg.setField(VID_LOG_NAME, L"System");
   msg.setField(VID_EVENT_SOURCE, L"it's");
   msg.setField(VID_MESSAGE, message);
   msg.setFieldFromUtf8String(VID_RAW_DATA, "<Event/>");
   msg.setFieldFromTime(VID_TIMESTAMP, 1700000000);
   return new WindowsEvent(nodeId, 0, msg);
}
} // namespace

TEST(WindowsEventData, TheRulesSeeTheRecordIdAndTheEventDataOfTheXml)
{
   const std::string longName(300, 'n');
   const std::string longValue(5000, 'v');
   const struct
   {
      const char *name;
      std::string xml;
      bool parsed;
      uint64_t recordId;
      std::map<std::wstring, std::wstring> attributes;
   } cases[] = {
       {"unnamed, named, binary and unnamed children",
        "<Event><System><EventRecordID>4711</EventRecordID></System><EventData><Data>first</Data><Data Name=\"User\">alice</Data>"
        "<Binary>0A0B</Binary><Data>fourth</Data></EventData></Event>",
        true,
        4711,
        {{L"wevt1", L"first"}, {L"User", L"alice"}, {L"wevtBinaryData", L"0A0B"}, {L"wevt4", L"fourth"}}},
       {"the event's namespace, another element counted, a later binary replacing",
        "<Event xmlns=\"http://schemas.microsoft.com/win/2004/08/events/event\"><EventData><Other/><Data>Grüße</Data>"
        "<Binary>01</Binary><Binary>02</Binary></EventData></Event>",
        true,
        0,
        {{L"wevt2", L"Gr\u00FC\u00DFe"}, {L"wevtBinaryData", L"02"}}},
       {"names and values cut",
        "<Event><EventData><Data Name=\"" + longName + "\">" + longValue + "</Data></EventData></Event>",
        true,
        0,
        {{std::wstring(255, L'n'), std::wstring(4095, L'v')}}},
       {"no event data", "<Event><System><EventRecordID>x</EventRecordID></System></Event>", true, 0, {}},
       {"not XML", "<Event><EventData><Data>open", false, 0, {}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      uint64_t recordId = 99;
      StringMap attributes;
      EXPECT_EQ(ExtractEventDataFromXml(c.xml, &recordId, &attributes), c.parsed);
      EXPECT_EQ(recordId, c.recordId);
      std::map<std::wstring, std::wstring> seen;
      for (const auto &entry : attributes)
         seen[entry.key] = entry.value;
      EXPECT_EQ(seen, c.attributes);
   }
}

TEST_F(WindowsEventTest, RelayedRecordsRaiseRuleEventsWithTheirEventDataAndAreStored)
{
   uint64_t received = GetReceivedWindowsEventCount();
   RelayedWindowsEvent logon;
   logon.logName = L"Security";
   logon.source = L"Microsoft-Windows-Security-Auditing";
   logon.eventCode = 4625;
   logon.severity = 16;
   logon.message = L"An account failed to log on: logon failed for mallory";
   logon.xml = SECURITY_EVENT_XML;
   logon.timestamp = 5000000000;
   push(logon);
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   const Event &event = *events[0];
   EXPECT_EQ(event.getCode(), LOGON_FAILURE_EVENT);
   EXPECT_EQ(event.getSourceId(), node->getId());
   EXPECT_EQ(event.getOrigin(), EventOrigin::WINDOWS_EVENT);
   const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"user", L"mallory"},
                                                                        {L"wevtSource", L"Microsoft-Windows-Security-Auditing"},
                                                                        {L"wevtId", L"4625"},
                                                                        {L"wevtLevel", L"16"},
                                                                        {L"wevtRecordId", L"5000000123"},
                                                                        {L"repeatCount", L"1"},
                                                                        {L"TargetUserName", L"mallory"},
                                                                        {L"IpAddress", L"10.1.2.3"}};
   for (const auto &[name, value] : expected)
      EXPECT_EQ(EventParameter(event, name.c_str()), value) << name;

   RelayedWindowsEvent chatter;
   chatter.message = L"DEBUG not for the table";
   push(chatter);
   RelayedWindowsEvent plain;
   plain.logName = std::wstring(80, L'L');
   plain.message = std::wstring(3000, L'm');
   plain.xml.clear();
   push(plain);
   ASSERT_TRUE(WaitUntil([] { return Rows() == 2; }));
   EXPECT_EQ(GetReceivedWindowsEventCount(), received + 3);
   std::wstring nodeId = std::to_wstring(node->getId());
   EXPECT_EQ(Rows(L"node_id=" + nodeId), 2);
   EXPECT_EQ(Column(L"origin_timestamp", L"event_code=4625"), L"5000000000");
   EXPECT_EQ(Column(L"event_severity", L"event_code=4625"), L"16");
   EXPECT_EQ(Column(L"log_name", L"event_code=4625"), L"Security");
   EXPECT_EQ(Column(L"raw_data", L"event_code=4625"),
             L"<Event xmlns=\"http://schemas.microsoft.com/win/2004/08/events/event\">"
             L"<System><Provider Name=\"Microsoft-Windows-Security-Auditing\"/><EventID>4625</EventID>"
             L"<EventRecordID>5000000123</EventRecordID></System>"
             L"<EventData><Data Name=\"TargetUserName\">mallory</Data><Data Name=\"IpAddress\">10.1.2.3</Data>"
             L"</EventData></Event>");
   EXPECT_EQ(Column(L"log_name", L"event_code=0"), std::wstring(63, L'L'));
   EXPECT_EQ(Column(L"message", L"event_code=0"), std::wstring(2000, L'm'));
   // The record kept out of the table took no id.
   EXPECT_EQ(std::stoull(Column(L"id", L"event_code=0")), std::stoull(Column(L"id", L"event_code=4625")) + 1);
   EXPECT_EQ(GetFirstFreeWinEventId(), std::stoull(Column(L"id", L"event_code=0")) + 1);
}

TEST_F(WindowsEventTest, AnUnmanagedNodeGetsNoEventButItsRecordsAreStored)
{
   node->setStatusValue(STATUS_UNMANAGED);
   RelayedWindowsEvent logon;
   logon.message = L"logon failed for eve";
   push(logon);
   ASSERT_TRUE(WaitUntil([] { return Rows() == 1; }));
   EXPECT_TRUE(WaitForEvents(1, 300).empty());

   ASSERT_TRUE(ConfigWriteStr(L"WindowsEvents.EnableStorage", L"0", true));
   node->setStatusValue(STATUS_NORMAL);
   push(logon);
   EXPECT_EQ(WaitForEvents(1).size(), 1u);
   StopWindowsEventProcessing();
   EXPECT_EQ(Rows(), 1) << "storage is off";
   StartWindowsEventProcessing();
}

TEST_F(WindowsEventTest, ARuleSetThatDoesNotLoadLeavesTheOldOneInForce)
{
   LogCapture log(2);
   ASSERT_TRUE(ConfigWriteCLOB(L"WindowsEventParser", L"<parser><rules><rule", true));
   EXPECT_TRUE(log.contains(L"Cannot initialize Windows event parser")) << log.dump();
   RelayedWindowsEvent logon;
   logon.message = L"logon failed for dave";
   push(logon);
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(EventParameter(*events[0], L"user"), L"dave");
}

// On PostgreSQL the refused row aborts the transaction the batch shares.
TEST_F(WindowsEventTest, ABatchLosesOnlyTheRowTheDatabaseRefuses)
{
   StopWindowsEventProcessing();
   ExecuteSQL(L"DROP TABLE win_event_log");
   ExecuteSQL(L"CREATE TABLE win_event_log (id bigint not null, event_timestamp bigint not null, "
              L"node_id integer not null CHECK (node_id <> 4242), zone_uin integer not null, origin_timestamp bigint not null, "
              L"log_name varchar(63), event_source varchar(127), event_severity integer not null, event_code integer not null, "
              L"message varchar(2000), raw_data text, PRIMARY KEY(id))");
   WindowsEventQueue queue(16, Ownership::True);
   for (uint32_t nodeId : {1u, 4242u, 3u})
      queue.put(Record(nodeId, L"it's a 'quoted' text\\"));
   queue.putStopMarker();
   uint64_t firstId = g_winEventNextId;
   LogCapture log(2);
   WindowsEventWriter(&queue);
   EXPECT_TRUE(log.contains(L"Windows event record " + std::to_wstring(firstId + 1) + L" of node 4242 refused by the database"))
       << log.dump();
   EXPECT_EQ(Rows(), 2);
   EXPECT_EQ(Rows(L"node_id IN (1,3)"), 2);
   EXPECT_EQ(Column(L"message", L"node_id=3"), L"it's a 'quoted' text\\");
   EXPECT_EQ(Column(L"event_source", L"node_id=3"), L"it's");
   StartWindowsEventProcessing();
}
