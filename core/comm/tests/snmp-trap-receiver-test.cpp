// The server's own trap listener against net-snmp's snmptrap and
// snmpinform on 127.0.0.1: traps checked against the sending node's
// credentials (community, SNMPv3 user and password, the check switched off
// for the node), informs answered (for SNMPv3 after engine ID discovery
// with the server's own engine), refused traps reported by the node.
#include "free-port.h"
#include "lookup-tree.h"
#include "queued-snmp-traps.h"
#include "wait-for-events.h"

#include <ovcore-comm-snmp-traps.h>
#include <ovcore-comm.h>
#include <ovcore-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-nodes-node.h>
#include <ovcore-object-status.h>
#include <ovcore-objects-lookup-address.h>

#include <ovsnmp.h>
#include <ovsocket.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char *TRAP_OID = ".1.3.6.1.6.3.1.1.5.1";
// The device as the node knows it.
const wchar_t *DEVICE_ADDRESS = L"10.9.9.20";

class SnmpTrapReceiverTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      s_port = FreeLoopbackPort(SOCK_DGRAM);
      ASSERT_TRUE(ConfigWriteInt(L"SNMP.Traps.ListenerPort", s_port, true));
      StartSnmpTrapReceiver();
   }
   static void TearDownTestSuite() { StopSnmpTrapReceiver(); }

   void SetUp() override
   {
      device = Insert(std::make_shared<Node>(L"device", Address(DEVICE_ADDRESS), 0));
      device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      // The tools send from loopback, which no node owns: loopback stands for the device.
      SetTrapSourceLookup([](const InetAddress &address)
                          { return FindNodeByIP(0, address.isLoopback() ? Address(DEVICE_ADDRESS) : address); });
      TakeQueuedSnmpTraps();
      DropQueuedEvents();
      if (access("/usr/bin/snmptrap", X_OK) != 0)
         GTEST_SKIP() << "net-snmp tools are not installed";
   }
   void TearDown() override
   {
      SetTrapSourceLookup(nullptr);
      device.reset();
      ResetObjectStore();
   }

   // The tool with its options against the receiver; true when it
   // succeeded (for an inform: a response came).
   static bool runTool(const std::string &tool, const std::string &options, const std::string &tail = std::string("'' ") + TRAP_OID)
   {
      std::string command = "/usr/bin/" + tool + " -M /nonexistent -m '' -r 0 -t 3 " + options + " 127.0.0.1:" + std::to_string(s_port) +
                            " " + tail + " >/dev/null 2>&1";
      return std::system(command.c_str()) == 0;
   }
   void useV3User()
   {
      SNMP_SecurityContext user("trapuser", "trap-auth-pw", SNMP_AUTH_SHA1);
      user.setSecurityModel(SNMP_SECURITY_MODEL_USM);
      device->setSnmpSecurityContext(user);
   }

   static uint16_t s_port;
   std::shared_ptr<Node> device;
};

uint16_t SnmpTrapReceiverTest::s_port = 0;

// Sends an SNMPv3 engine ID discovery request from a socket of its own
// (again while no answer comes, as the receiver may still be binding) and
// returns the REPORT, or null.
std::unique_ptr<SNMP_PDU> Discover(uint16_t port)
{
   SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
   SNMP_PDU request(SNMP_GET_REQUEST, 77, SNMP_VERSION_3);
   request.setMessageId(78);
   request.setReportable(true);
   SNMP_SecurityContext noUser;
   noUser.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   BYTE *bytes = nullptr;
   size_t size = request.encode(&bytes, &noUser);
   SockAddrBuffer sa;
   InetAddress::LOOPBACK.fillSockAddr(&sa, port);
   std::unique_ptr<SNMP_PDU> report;
   for (int attempt = 0; (attempt < 20) && (report == nullptr); attempt++)
   {
      sendto(s, bytes, size, 0, &sa.sa, sizeof(sa.sa4));
      if (!SocketCanRead(s, 250))
         continue;
      uint8_t answer[2048];
      ssize_t received = recv(s, answer, sizeof(answer), 0);
      report = std::make_unique<SNMP_PDU>();
      if ((received <= 0) || !report->parse(answer, static_cast<size_t>(received), static_cast<SNMP_SecurityContext *>(nullptr)))
         report.reset();
   }
   MemFree(bytes);
   closesocket(s);
   return report;
}

std::vector<uint8_t> EngineIdOf(const SNMP_PDU &report)
{
   const SNMP_Engine &engine = report.getAuthoritativeEngine();
   return std::vector<uint8_t>(engine.getId(), engine.getId() + engine.getIdLength());
}

TEST_F(SnmpTrapReceiverTest, TrapsAndInformsPassOnlyWithTheNodesCredentials)
{
   const struct
   {
      const char *tool;
      const char *options;
      bool v3User;
      bool queued;
   } cases[] = {
       {"snmptrap", "-v 2c -c public", false, true},
       {"snmptrap", "-v 1 -c public", false, true},
       {"snmpinform", "-v 2c -c public", false, true},
       {"snmptrap", "-v 2c -c wrong", false, false},
       {"snmptrap", "-v 3 -u trapuser -l authNoPriv -a SHA -A trap-auth-pw", true, true},
       {"snmpinform", "-v 3 -u trapuser -l authNoPriv -a SHA -A trap-auth-pw", true, true},
       {"snmptrap", "-v 3 -u trapuser -l authNoPriv -a SHA -A another-password", true, false},
       {"snmptrap", "-v 3 -u someone -l noAuthNoPriv", true, false},
       {"snmptrap", "-v 2c -c public", true, false},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.tool) + " " + c.options);
      if (c.v3User)
         useV3User();
      // A version 1 trap names enterprise, agent, generic and specific trap and uptime; coldStart is the same OID.
      bool v1 = strstr(c.options, "-v 1") != nullptr;
      bool answered = v1 ? runTool(c.tool, c.options, "'' '' 0 0 ''") : runTool(c.tool, c.options);
      std::vector<QueuedSnmpTrap> traps = WaitForQueuedSnmpTraps(1, c.queued ? 3000 : 500);
      ASSERT_EQ(traps.size(), c.queued ? 1u : 0u);
      if (std::string(c.tool) == "snmpinform")
         EXPECT_TRUE(answered) << "no response reached snmpinform";
      if (!c.queued)
         continue;
      EXPECT_EQ(traps[0].pdu->getTrapId().toString(), String(L".1.3.6.1.6.3.1.1.5.1"));
      EXPECT_EQ(traps[0].sourceAddress, Address(L"127.0.0.1"));
      EXPECT_EQ(traps[0].zoneUIN, 0);
      EXPECT_NE(traps[0].sourcePort, 0);
      EXPECT_EQ(traps[0].isInformRequest, std::string(c.tool) == "snmpinform");
   }
}

TEST_F(SnmpTrapReceiverTest, ARefusedTrapIsReportedByTheNodeUnlessItsCheckIsOff)
{
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c wrong"));
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_SNMP_TRAP_AUTH_FAILURE));
   EXPECT_EQ(events[0]->getSourceId(), device->getId());
   EXPECT_TRUE(WaitForQueuedSnmpTraps(1, 300).empty());

   device->setCustomAttribute(L"SysConfig:SNMP.Traps.ValidateCredentials", SharedString(L"false"), 0, StateChange::IGNORE);
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c wrong"));
   EXPECT_EQ(WaitForQueuedSnmpTraps(1, 3000).size(), 1u);
}

TEST_F(SnmpTrapReceiverTest, AnEmptyCommunityOfTheNodeAcceptsAnyAndAnUnknownSenderPassesWithoutNode)
{
   device->setSnmpSecurityContext(SNMP_SecurityContext(""));
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c anything"));
   EXPECT_EQ(WaitForQueuedSnmpTraps(1, 3000).size(), 1u);

   SetTrapSourceLookup([](const InetAddress &) { return std::shared_ptr<Node>(); });
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c anything"));
   EXPECT_EQ(WaitForQueuedSnmpTraps(1, 3000).size(), 1u);
}
} // namespace

TEST_F(SnmpTrapReceiverTest, DiscoveryIsAnsweredWithTheServersEngineAndQueuesNothing)
{
   const struct
   {
      const wchar_t *setting;
      std::vector<uint8_t> engineId;
   } cases[] = {
       {L"", {0x80, 0x00, 0xDF, 0x4B, 0x05, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}},
       {L"80:00:1f:88:04:61:62:63", {0x80, 0x00, 0x1F, 0x88, 0x04, 0x61, 0x62, 0x63}},
       {L"::", {0x80, 0x00, 0xDF, 0x4B, 0x05, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}},
   };
   for (const auto &c : cases)
   {
      std::wstring setting(c.setting);
      SCOPED_TRACE("SNMP.EngineId=" + std::string(setting.begin(), setting.end()));
      StopSnmpTrapReceiver();
      ASSERT_TRUE(ConfigWriteStr(L"SNMP.EngineId", c.setting, true));
      StartSnmpTrapReceiver();
      std::unique_ptr<SNMP_PDU> report = Discover(s_port);
      ASSERT_NE(report, nullptr);
      EXPECT_EQ(report->getCommand(), SNMP_REPORT);
      EXPECT_EQ(report->getRequestId(), 77u);
      EXPECT_EQ(report->getMessageId(), 78u);
      EXPECT_EQ(EngineIdOf(*report), c.engineId);
      ASSERT_EQ(report->getContextEngineIdLength(), c.engineId.size());
      ASSERT_NE(report->getVariable(0), nullptr);
      EXPECT_EQ(report->getVariable(0)->getName().toString(), String(L".1.3.6.1.6.3.15.1.1.4.0"));
      EXPECT_EQ(report->getVariable(0)->getValueAsInt(), 2);
   }
   EXPECT_TRUE(WaitForQueuedSnmpTraps(1, 300).empty());
}
