// search-syslog on what the server's own syslog receiver stored: rsyslogd
// forwards to it over UDP on 127.0.0.1, as a device's syslog would.
#include "../../../core/comm/syslog-receiver.h"
#include "aikit-fixture.h"
#include "free-port.h"
#include "logs.h"
#include "network-namespace.h"
#include "wait-until.h"

#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
// Counts stored rows directly in the syslog table, so waiting for a message does not depend on the
// search function under test. The tag goes between quotes into the SQL as it is and therefore must
// hold no apostrophe.
int StoredWithTag(const char *tag)
{
   return std::stoi(QueryValue((L"SELECT count(*) FROM syslog WHERE msg_tag='" + std::wstring(String(tag).cstr()) + L"'").c_str()));
}

class SyslogSearchTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      // On 127.0.0.1 alone the receiver holds the port wholly or not at all.
      wcscpy(g_szListenAddress, L"127.0.0.1");
      for (const wchar_t *name : {L"Syslog.EnableListener", L"Syslog.EnableStorage"})
         ASSERT_TRUE(ConfigWriteStr(name, L"1", true));
      ASSERT_TRUE(ConfigWriteStr(L"Syslog.AllowUnknownSources", L"0", true));
      // Messages from 127.0.0.1 belong to the server's own node.
      m_server = AddNode(L"syslog-server");
      g_dwMgmtNode = m_server->getId();
      // The port travels through the configuration because StartSyslogServer takes no argument:
      // the callback has to write it before each start. A port of 0 means that no listener came
      // up.
      m_port = StartListenerOnFreePort(
          SOCK_DGRAM,
          [](uint16_t port)
          {
             ConfigWriteStr(L"Syslog.ListenPort", std::to_wstring(port).c_str(), true);
             StartSyslogServer();
          },
          SyslogListeningPort, StopSyslogServer);
      ASSERT_NE(m_port, 0);
   }
   void TearDown() override
   {
      // The receiver stops before its node is let go and the table is cleared, so that no late
      // datagram adds a row for the next test.
      StopSyslogServer();
      g_dwMgmtNode = 0;
      m_server.reset();
      ClearTables({L"syslog"});
      AIKitTest::TearDown();
   }

   std::shared_ptr<Node> m_server;
   uint16_t m_port = 0;
};

TEST_F(SyslogSearchTest, ThreeMessagesRsyslogForwardsAreFoundBySearchSyslog)
{
   if (system("command -v rsyslogd >/dev/null") != 0)
      GTEST_SKIP() << "rsyslogd is not installed";
   uint16_t receiver = m_port, input = 0;
   // The forwarder lives as long as this pointer, which goes out of scope before TearDown stops
   // the receiver. The port it listens on comes back through input.
   std::unique_ptr<RsyslogPeer> rsyslog = RsyslogOnFreeUdpPort(
       [receiver](uint16_t inputPort)
       {
          return std::make_unique<RsyslogPeer>(
              "aikit-rsyslog", "",
              "module(load=\"imudp\")\ninput(type=\"imudp\" address=\"127.0.0.1\" port=\"" + std::to_string(inputPort) +
                  "\")\n*.* action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" + std::to_string(receiver) + "\" protocol=\"udp\")\n");
       },
       &input);
   ASSERT_NE(rsyslog, nullptr) << "rsyslogd did not get its input port";
   std::string logger = "logger -n 127.0.0.1 -P " + std::to_string(input) + " -d --rfc3164 ";
   // What rsyslogd reads before its forwarding action is up may be lost.
   bool forwarding = false;
   // Warmup messages are repeated until one is stored. Several may arrive, so they carry their own
   // tag and stay out of the exact count of "storage" rows below.
   for (int attempt = 0; (attempt < 50) && !forwarding; attempt++)
   {
      ASSERT_EQ(system((logger + "-t warmup 'are you there'").c_str()), 0);
      forwarding = WaitUntil([] { return StoredWithTag("warmup") > 0; }, 200);
   }
   ASSERT_TRUE(forwarding);
   for (const char *text : {"disk full on /var", "disk full on /home", "fan 2 failed"})
      ASSERT_EQ(system((logger + "-p daemon.err -t storage '" + text + "'").c_str()), 0);
   // UDP delivery and storage run apart from logger, so its success alone does not mean that the
   // rows exist yet.
   ASSERT_TRUE(WaitUntil([] { return StoredWithTag("storage") == 3; }));

   uint32_t user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | 0x20000000);
   m_server->setUserAccess(user, OBJECT_ACCESS_READ);
   // In the syslog protocol daemon is facility 3 and err is severity 3, so these filters match
   // what "-p daemon.err" sent.
   JsonDocument found = CallJson(F_SearchSyslog, R"({"time_from": "-1h", "tag": "storage", "severity": 3, "facility": [3]})", user);
   ASSERT_NE(found, nullptr);
   EXPECT_EQ(json_integer_value(json_object_get(found.get(), "count")), 3);
   std::string texts;
   size_t index;
   json_t *message;
   json_array_foreach(json_object_get(found.get(), "messages"), index, message)
   {
      EXPECT_EQ(Text(message, "sourceObjectName"), "syslog-server");
      EXPECT_EQ(Text(message, "severityName"), "error");
      EXPECT_EQ(Text(message, "facilityName"), "daemon");
      // The bar closes each text, so "disk full on /var|" matches only where a message ends there.
      // The order of the messages is left open.
      texts += Text(message, "message") + "|";
   }
   for (const char *text : {"disk full on /var|", "disk full on /home|", "fan 2 failed|"})
      EXPECT_NE(texts.find(text), std::string::npos) << texts;
}
} // namespace
