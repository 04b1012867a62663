// The syslog service on a database made by the creation script (SQLite,
// and the PostgreSQL test server where a refused row aborts the
// transaction): messages from `logger` over UDP on 127.0.0.1, directly
// and forwarded by `rsyslogd` when it is installed, relayed
// messages from unknown sources, the parser's rules, their counters as
// scripts read them and a rule set that does not load, and the writer's
// batches.
#include "../syslog-receiver.h"
#include "../syslog-service.h"
#include "core-db-environment.h"
#include "free-port.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "syslog-recording-session.h"
#include "wait-for-events.h"
#include "wait-until.h"

#include <ovcore-comm-agent-relays.h>
#include <ovcore-comm-log-counters.h>
#include <ovcore-comm-traffic.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects.h>
#include <ovcore-script-env-server.h>
#include <ovcore-server.h>

#include <ovsl-array.h>
#include <ovsl-compiler.h>
#include <ovsl-vm.h>

#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{
const uint32_t FAILURE_EVENT = 100001;
const wchar_t *RULES =
    L"<parser name=\"syslog\"><rules>"
    L"<rule name=\"failures\"><match>failed for (?&lt;user&gt;\\w+)</match><event tag=\"auth\">TEST_EVENT_100001</event></rule>"
    L"<rule name=\"chatter\" store=\"false\"><match>^DEBUG</match></rule>"
    L"</rules></parser>";

// Ours, the port the test's receiver holds (port 0 in its setting means
// the standard port, so the test picks one).
uint16_t s_port = 0;

uint16_t TestPort()
{
   return s_port;
}

// rsyslogd forwarding what reaches its UDP input to ours in the RFC 5424 form.
std::unique_ptr<RsyslogPeer> ForwardingRsyslog(uint16_t inputPort)
{
   return std::make_unique<RsyslogPeer>("ovsyslog-rsyslog", "",
                                        "module(load=\"imudp\")\ninput(type=\"imudp\" address=\"127.0.0.1\" port=\"" +
                                            std::to_string(inputPort) + "\")\n*.* action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" +
                                            std::to_string(TestPort()) +
                                            "\" protocol=\"udp\" template=\"RSYSLOG_SyslogProtocol23Format\")\n");
}

int Rows(const std::wstring &condition = L"1=1")
{
   return std::stoi(QueryValue((L"SELECT count(*) FROM syslog WHERE " + condition).c_str()));
}

std::wstring Column(const wchar_t *column, const std::wstring &condition)
{
   return QueryValue((std::wstring(L"SELECT ") + column + L" FROM syslog WHERE " + condition).c_str());
}

void Relay(const wchar_t *source, const char *text)
{
   QueueSyslogMessage(Address(source), 0, 0, time(nullptr), text, strlen(text));
}

class SyslogServiceTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      DefineEventTemplates({FAILURE_EVENT});
      // On 127.0.0.1 alone the receiver holds the port wholly or not at
      // all, never on IPv6 alone while a foreign IPv4 socket takes the datagrams.
      wcscpy(g_szListenAddress, L"127.0.0.1");
   }

   void SetUp() override
   {
      ClearTables({L"syslog", L"lp_absence_state"});
      for (auto [name, value] : {std::pair<const wchar_t *, std::wstring>{L"Syslog.EnableListener", L"1"},
                                 {L"Syslog.EnableStorage", L"1"},
                                 {L"Syslog.AllowUnknownSources", L"0"},
                                 {L"Syslog.ParseUnknownSourceMessages", L"0"}})
         ASSERT_TRUE(ConfigWriteStr(name, value.c_str(), true));
      ASSERT_TRUE(ConfigWriteCLOB(L"SyslogParser", RULES, true));
      management = Insert(std::make_shared<Node>(L"server", Address(L"10.8.0.9"), 0));
      host = Insert(std::make_shared<Node>(L"host7", Address(L"10.8.0.1"), 0));
      g_dwMgmtNode = management->getId();
      s_port = StartListenerOnFreePort(
          SOCK_DGRAM,
          [](uint16_t port)
          {
             ConfigWriteStr(L"Syslog.ListenPort", std::to_wstring(port).c_str(), true);
             StartSyslogServer();
          },
          SyslogListeningPort, StopSyslogServer);
      ASSERT_NE(s_port, 0);
      DropQueuedEvents();
   }
   void TearDown() override
   {
      StopSyslogServer();
      g_dwMgmtNode = 0;
      management.reset();
      host.reset();
      ResetObjectStore();
      DropQueuedEvents();
   }

   std::shared_ptr<Node> management, host;
};
} // namespace

TEST_F(SyslogServiceTest, LoggerMessagesOverUdpAreStoredForTheManagementNodeAndRaiseRuleEvents)
{
   std::string port = std::to_string(TestPort());
   SyslogRecordingSession session;
   ASSERT_EQ(system(("logger -n 127.0.0.1 -P " + port + " -d --rfc3164 -t sshd 'Accepted password for root'").c_str()), 0);
   ASSERT_EQ(system(("logger -n 127.0.0.1 -P " + port +
                     " -d --rfc5424=notq --sd-id test@32473 --sd-param 'a=\"b\\\"c\"' --msgid ID7 -t app \"login failed for alice\"")
                        .c_str()),
             0);
   ASSERT_EQ(session.waitFor(2).size(), 2u);

   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), FAILURE_EVENT);
   EXPECT_EQ(events[0]->getSourceId(), management->getId());
   EXPECT_EQ(events[0]->getOrigin(), EventOrigin::SYSLOG);
   EXPECT_EQ(EventParameter(*events[0], L"user"), L"alice");
   EXPECT_EQ(EventParameter(*events[0], L"tag"), L"app");
   EXPECT_EQ(EventParameter(*events[0], L"sourceAddress"), L"127.0.0.1");
   EXPECT_EQ(EventParameter(*events[0], L"message"), L"login failed for alice");

   ASSERT_TRUE(WaitUntil([] { return Rows() == 2; }));
   std::wstring managementId = std::to_wstring(management->getId());
   EXPECT_EQ(Rows(L"source_object_id=" + managementId), 2);
   EXPECT_EQ(Column(L"msg_text", L"msg_tag='sshd'"), L"sshd: Accepted password for root");
   EXPECT_EQ(Column(L"msg_text", L"msg_tag='app'"), L"login failed for alice");
   EXPECT_EQ(Column(L"msg_msgid", L"msg_tag='app'"), L"ID7");
   EXPECT_EQ(Column(L"msg_sd", L"msg_tag='app'"), L"{\"test@32473\":{\"a\":\"b\\\"c\"}}");
}

TEST_F(SyslogServiceTest, MessagesRsyslogForwardsOverUdpAreStored)
{
   if (system("command -v rsyslogd >/dev/null") != 0)
      GTEST_SKIP() << "rsyslogd is not installed";
   uint16_t rsyslogPort = 0;
   std::unique_ptr<RsyslogPeer> rsyslog = RsyslogOnFreeUdpPort(ForwardingRsyslog, &rsyslogPort);
   ASSERT_NE(rsyslog, nullptr) << "rsyslogd did not get its input port";
   SyslogRecordingSession session;
   // What rsyslogd reads before its forwarding action is up may be lost: send until one arrives.
   std::string send = "logger -n 127.0.0.1 -P " + std::to_string(rsyslogPort) + " -d --rfc3164 -t sshd 'login failed for erin'";
   std::vector<SeenSyslogRecord> seen;
   for (int attempt = 0; (attempt < 50) && seen.empty(); attempt++)
   {
      ASSERT_EQ(system(send.c_str()), 0);
      seen = session.waitFor(1, 200);
   }
   ASSERT_FALSE(seen.empty());
   EXPECT_EQ(seen[0].tag, "sshd");
   EXPECT_EQ(seen[0].sourceObjectId, management->getId());
   EXPECT_NE(seen[0].text.find(L"login failed for erin"), std::wstring::npos);
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_FALSE(events.empty());
   EXPECT_EQ(EventParameter(*events[0], L"user"), L"erin");
   ASSERT_TRUE(WaitUntil([] { return Rows(L"msg_tag='sshd'") >= 1; }));
}

// More datagrams than one read takes, waiting before the receiver reads
// them, an empty one among them; texts with what COPY must escape.
TEST_F(SyslogServiceTest, ABurstOfDatagramsIsStoredInFullEachWithItsOwnText)
{
   const int count = 300;
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   ASSERT_GE(s, 0);
   sockaddr_in target = {};
   target.sin_family = AF_INET;
   target.sin_port = htons(TestPort());
   target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   auto send = [s, &target](const std::string &text)
   {
      return sendto(s, text.data(), text.size(), 0, reinterpret_cast<sockaddr *>(&target), sizeof(target)) ==
             static_cast<ssize_t>(text.size());
   };
   // The receiver binds its socket on its own thread, after the start returned.
   for (int attempt = 0; (attempt < 50) && (Rows(L"hostname='probe'") == 0); attempt++)
   {
      ASSERT_TRUE(send("<13>Dec 20 10:00:00 probe app: ready"));
      WaitUntil([] { return Rows(L"hostname='probe'") > 0; }, 200);
   }
   ASSERT_TRUE(send(""));
   for (int i = 0; i < count; i++)
      ASSERT_TRUE(send("<13>Dec 20 10:00:00 burst app: message " + std::to_string(i) + "\tend \\ done"));
   close(s);
   ASSERT_TRUE(WaitUntil([] { return Rows(L"hostname='burst'") == count; })) << Rows(L"hostname='burst'");
   EXPECT_EQ(std::stoi(QueryValue(L"SELECT count(DISTINCT msg_text) FROM syslog WHERE hostname='burst'")), count);
   EXPECT_EQ(Column(L"msg_text", L"msg_text LIKE 'app: message 299%'"), L"app: message 299\tend \\ done");
}

TEST_F(SyslogServiceTest, UnknownSourcesAreCountedThenDroppedOrKeptAsTheSettingsSay)
{
   SyslogRecordingSession session;
   uint64_t received = GetReceivedSyslogMessageCount();
   Relay(L"10.99.0.1", "<13>unknown one failed for bob");
   Relay(L"10.8.0.1", "<13>known one");
   std::vector<SeenSyslogRecord> seen = session.waitFor(1);
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_EQ(seen[0].sourceObjectId, host->getId());
   EXPECT_EQ(GetReceivedSyslogMessageCount(), received + 2);
   EXPECT_TRUE(WaitForEvents(1, 200).empty());

   ASSERT_TRUE(ConfigWriteStr(L"Syslog.AllowUnknownSources", L"1", true));
   Relay(L"10.99.0.1", "<13>unknown two failed for bob");
   Relay(L"10.8.0.1", "<13>DEBUG not for the table");
   ASSERT_EQ(session.waitFor(2).size(), 2u);
   EXPECT_TRUE(WaitForEvents(1, 200).empty()) << "rules skip unknown sources";

   ASSERT_TRUE(ConfigWriteStr(L"Syslog.ParseUnknownSourceMessages", L"1", true));
   Relay(L"10.99.0.1", "<13>unknown three failed for carol");
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getSourceId(), management->getId());
   EXPECT_EQ(EventParameter(*events[0], L"user"), L"carol");

   // Queued just before the stop, still stored.
   Relay(L"10.8.0.1", "<13>last words");
   StopSyslogServer();
   EXPECT_EQ(Rows(), 4);
   EXPECT_EQ(Rows(L"msg_text LIKE 'DEBUG%'"), 0);
   EXPECT_EQ(Column(L"hostname", L"msg_text='unknown two failed for bob'"), L"10.99.0.1");
   EXPECT_EQ(Column(L"source_object_id", L"msg_text='unknown two failed for bob'"), L"0");
   EXPECT_EQ(Column(L"hostname", L"msg_text='last words'"), L"host7");
   EXPECT_EQ(GetFirstFreeSyslogId(), std::stoull(QueryValue(L"SELECT max(msg_id) FROM syslog")) + 1);
   StartSyslogServer();
}

// Scripts read how often a rule was tried and matched; the object they name
// may be a node or its identifier, and a rule the parser lacks counts -1.
TEST_F(SyslogServiceTest, ScriptsReadTheRulesCounters)
{
   SyslogRecordingSession session;
   Relay(L"10.8.0.1", "<13>login failed for bob");
   Relay(L"10.8.0.1", "<13>login accepted for eve");
   ASSERT_EQ(session.waitFor(2).size(), 2u);

   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(
       "return [GetSyslogRuleCheckCount(\"failures\"), GetSyslogRuleMatchCount(\"failures\"), GetSyslogRuleMatchCount(\"failures\", $1),\n"
       "   GetSyslogRuleCheckCount(\"failures\", $1.id), GetSyslogRuleMatchCount(\"absent\")];\n",
       new OVSL_ServerEnv(), &diag));
   ASSERT_NE(vm, nullptr);
   OVSL_Value *node = host->createOVSLObject(vm.get());
   ASSERT_TRUE(vm->run(1, &node)) << vm->getErrorText();
   OVSL_Array *counts = vm->getResult()->getValueAsArray();
   ASSERT_NE(counts, nullptr);
   const int32_t expected[] = {2, 1, 1, 2, -1};
   ASSERT_EQ(counts->size(), 5);
   for (int i = 0; i < 5; i++)
      EXPECT_EQ(counts->get(i)->getValueAsInt32(), expected[i]) << i;
}

TEST_F(SyslogServiceTest, ARuleSetThatDoesNotLoadLeavesTheOldOneInForce)
{
   LogCapture log(2);
   ASSERT_TRUE(ConfigWriteCLOB(L"SyslogParser", L"<parser><rules><rule", true));
   EXPECT_TRUE(log.contains(L"Cannot initialize syslog parser")) << log.dump();
   Relay(L"10.8.0.1", "<13>login failed for dave");
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getSourceId(), host->getId());
   EXPECT_EQ(EventParameter(*events[0], L"user"), L"dave");
}

// On PostgreSQL the refused row aborts the transaction the batch shares.
TEST_F(SyslogServiceTest, ABatchLosesOnlyTheRowTheDatabaseRefuses)
{
   ExecuteSQL(
       L"INSERT INTO syslog (msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin,msg_text) VALUES (900002,0,0,0,0,0,'old')");
   SyslogQueue queue(256, Ownership::True);
   const time_t beyond32Bits = 5000000000;
   for (uint64_t id : {900001, 900002, 900003})
   {
      const char *text = "<13>it's a 'quoted' text";
      auto record = new SyslogMessage(Address(L"10.8.0.1"), beyond32Bits, 0, 0, text, strlen(text));
      ASSERT_TRUE(record->parse(true));
      record->setId(id);
      record->setWideText(L"it's a 'quoted' text");
      queue.put(record);
   }
   queue.putStopMarker();
   LogCapture log(2);
   SyslogWriter(&queue);
   EXPECT_TRUE(log.contains(L"Syslog record 900002 refused by the database")) << log.dump();
   EXPECT_EQ(Rows(L"msg_id IN (900001,900003)"), 2);
   EXPECT_EQ(Column(L"msg_text", L"msg_id=900002"), L"old");
   EXPECT_EQ(Column(L"msg_text", L"msg_id=900003"), L"it's a 'quoted' text");
   EXPECT_EQ(Column(L"msg_timestamp", L"msg_id=900001"), L"5000000000");
}

// One record every 100 ms never leaves the writer 500 ms without one: its
// transaction must still end, or no row shows until a thousand have come.
TEST_F(SyslogServiceTest, ATrickleOfRecordsIsStoredWhileItGoesOn)
{
   SyslogQueue queue(256, Ownership::True);
   std::thread writer([&queue] { SyslogWriter(&queue); });
   std::atomic<bool> stop{false};
   std::thread trickle(
       [&]
       {
          for (uint64_t id = 910001; !stop && (id < 910100); id++)
          {
             const char *text = "<13>a trickle";
             auto record = new SyslogMessage(Address(L"10.8.0.1"), time(nullptr), 0, 0, text, strlen(text));
             record->parse(true);
             record->setId(id);
             record->setWideText(L"a trickle");
             queue.put(record);
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
       });
   EXPECT_TRUE(WaitUntil([] { return Rows(L"msg_id >= 910001") > 0; }));
   stop = true;
   trickle.join();
   queue.putStopMarker();
   writer.join();
}
