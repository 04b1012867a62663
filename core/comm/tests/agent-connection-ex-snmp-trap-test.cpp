// SNMP packets the test agent receives on a UDP port for the server and
// relays unparsed: traps from net-snmp's snmptrap checked against the
// sending device's credentials, informs from snmpinform answered through
// the agent (for SNMPv3 after engine id discovery with the relay engine),
// and relay ids that are missing or not new dropped.
#include "agent-connection-test-fixture.h"
#include "log-capture.h"
#include "queued-snmp-traps.h"
#include "snmp-tool-state.h"
#include "test-agent-trap-relay.h"

#include <ovcore-comm-snmp-traps.h>
#include <ovcore-events-codes.h>

#include <ovsnmp.h>
#include <ovsocket.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace
{
// The tests drive one path from both ends: a packet goes in through the relay's UDP port or
// directly through RelaySnmpPacket, and the result is read from the trap queue, the event list or
// the sender's socket. The fixture gives the device an address that exists only in the relay's
// reports, and the agent's redirect option brings answers for it back to loopback. Where a packet
// must be dropped, the test waits a short time and expects an empty queue.
const char *TRAP_OID = ".1.3.6.1.6.3.1.1.5.1";
// The device as the agent reports it; net-snmp's tools send from loopback.
const wchar_t *DEVICE_ADDRESS = L"10.9.9.20";

// A failed assertion in SetUp keeps the test body from running, so the tests use device, session
// and relay without checking them. TearDown still runs then, and resetting an empty pointer does
// no harm.
class RelayedTrapsTest : public AgentConnectionExTest
{
 protected:
   void SetUp() override
   {
      AgentConnectionExTest::SetUp();
      UsePrivateSnmpToolState();
      device = Insert(std::make_shared<TestNode>(L"device", Address(DEVICE_ADDRESS), 0));
      // The key repeats DEVICE_ADDRESS and has to change with it; otherwise answers would not
      // reach the tools waiting on loopback.
      agent.config().options["snmp.redirect.10.9.9.20"] = "127.0.0.1";
      device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      // The result is thrown away: traps left from an earlier test would upset the counts.
      TakeQueuedSnmpTraps();
      session = connect(node->getId());
      ASSERT_NE(session, nullptr);
      relay = std::make_unique<TestAgentTrapRelay>(session, 100, Address(DEVICE_ADDRESS));
      ASSERT_TRUE(relay->start());
   }
   void TearDown() override
   {
      // The relay goes before the base class takes down the session and the agent it works with.
      relay.reset();
      device.reset();
      AgentConnectionExTest::TearDown();
   }

   // net-snmp's tool with its options against the relay's port; true when
   // it succeeded (for an inform: a response came).
   bool runTool(const std::string &tool, const std::string &options)
   {
      // No MIB files are loaded, so OIDs are given as numbers. With -r 0 an inform is sent once; a
      // retry could queue a second copy and break the tests that expect exactly one.
      std::string command = tool + " -M /nonexistent -m '' -r 0 -t 3 " + options + " 127.0.0.1:" + std::to_string(relay->port()) + " '' " +
                            TRAP_OID + " >/dev/null 2>&1";
      // For a trap, success says only that it was sent, since traps get no answer. Whether the
      // server took it shows in the queue.
      return std::system(command.c_str()) == 0;
   }
   std::vector<QueuedSnmpTrap> waitForTraps(size_t count, uint32_t timeoutMs = 3000) { return WaitForQueuedSnmpTraps(count, timeoutMs); }

   std::shared_ptr<TestNode> device;
   std::shared_ptr<TestAgentSession> session;
   std::unique_ptr<TestAgentTrapRelay> relay;
};

// The encoder allocates the bytes; they are copied into the vector and the original is released
// with MemFree.
std::vector<uint8_t> EncodedTrap(const char *community)
{
   SNMP_PDU trap(SNMP_TRAP, SNMP_VERSION_2C, SNMP_ObjectId::parse(L".1.3.6.1.6.3.1.1.5.3"), 100, 1);
   SNMP_SecurityContext context(community);
   BYTE *bytes = nullptr;
   size_t size = trap.encode(&bytes, &context);
   std::vector<uint8_t> encoded(bytes, bytes + size);
   MemFree(bytes);
   return encoded;
}
} // namespace

TEST_F(RelayedTrapsTest, V2cTrapsPassWithTheDevicesCommunityAndAreDroppedWithAnother)
{
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public"));
   std::vector<QueuedSnmpTrap> traps = waitForTraps(1);
   ASSERT_EQ(traps.size(), 1u);
   EXPECT_EQ(traps[0].pdu->getTrapId().toString(), String(L".1.3.6.1.6.3.1.1.5.1"));
   EXPECT_EQ(traps[0].sourceAddress, Address(DEVICE_ADDRESS));
   EXPECT_NE(traps[0].sourcePort, 0);
   EXPECT_FALSE(traps[0].isInformRequest);

   // Events raised so far are taken away without waiting, so the next wait sees only what the
   // wrong community causes.
   WaitForEvents(100, 0);
   LogCapture log(9);
   // The tool succeeds here too, although the server drops the trap.
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c wrong"));
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(log.count(L"wrong"), 0u) << "communities stay out of the log";
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_SNMP_TRAP_AUTH_FAILURE));
   EXPECT_EQ(events[0]->getSourceId(), device->getId());
   EXPECT_STREQ(events[0]->getParameters().getValue(0), L"community-mismatch");
   EXPECT_TRUE(waitForTraps(1, 300).empty());

   // With the check off for the device the same trap passes, and the
   // failure is not reported again within the day.
   device->setCustomAttribute(L"SysConfig:SNMP.Traps.ValidateCredentials", SharedString(L"false"), 0, StateChange::IGNORE);
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c wrong"));
   EXPECT_EQ(waitForTraps(1).size(), 1u);
   // With the check on again, the empty queue shows that the trap was dropped, and the empty event
   // list that the failure reported above is not reported twice.
   device->setCustomAttribute(L"SysConfig:SNMP.Traps.ValidateCredentials", SharedString(L"true"), 0, StateChange::IGNORE);
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c wrong"));
   EXPECT_TRUE(waitForTraps(1, 300).empty());
   EXPECT_TRUE(WaitForEvents(1, 300).empty());
}

TEST_F(RelayedTrapsTest, AV2cInformIsAnsweredThroughTheAgentAndQueued)
{
   // snmpinform exits with success only if the response arrives within its three seconds, so this
   // one line covers the way back through the agent.
   EXPECT_TRUE(runTool("snmpinform", "-v 2c -c public")) << "no response reached snmpinform";
   std::vector<QueuedSnmpTrap> traps = waitForTraps(1);
   ASSERT_EQ(traps.size(), 1u);
   EXPECT_TRUE(traps[0].isInformRequest);
}

TEST_F(RelayedTrapsTest, AV3InformFindsTheRelayEngineByDiscoveryAndIsAnswered)
{
   // Name, password and SHA-1 must match the tool's options below; no privacy password is set,
   // which fits authNoPriv.
   SNMP_SecurityContext user("trapuser", "trap-auth-pw", SNMP_AUTH_SHA1);
   user.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   device->setSnmpSecurityContext(user);
   // The tool is given no engine id. It has to learn the receiver's by discovery before it can
   // derive the user's key, so one run covers both the report and the inform, and only the inform
   // is queued.
   EXPECT_TRUE(runTool("snmpinform", "-v 3 -u trapuser -l authNoPriv -a SHA -A trap-auth-pw")) << "no response reached snmpinform";
   std::vector<QueuedSnmpTrap> traps = waitForTraps(1);
   ASSERT_EQ(traps.size(), 1u);
   EXPECT_TRUE(traps[0].isInformRequest);
   EXPECT_EQ(traps[0].pdu->getVersion(), SNMP_VERSION_3);
   EXPECT_TRUE(traps[0].pdu->isAuthenticated());
}

// Unlike an inform, a v3 trap is authenticated with the sender's own engine id, so no discovery
// comes before it.
TEST_F(RelayedTrapsTest, AV3TrapPassesOnlyWithTheDevicesPassword)
{
   SNMP_SecurityContext user("trapuser", "trap-auth-pw", SNMP_AUTH_SHA1);
   user.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   device->setSnmpSecurityContext(user);
   struct
   {
      const char *password;
      // The right password comes again after the wrong one, to show that a rejected trap does not
      // shut out the next good one.
      bool queued;
   } cases[] = {{"trap-auth-pw", true}, {"another-password", false}, {"trap-auth-pw", true}};
   for (const auto &c : cases)
   {
      ASSERT_TRUE(runTool("snmptrap", std::string("-v 3 -u trapuser -l authNoPriv -a SHA -A ") + c.password));
      // The case that expects nothing waits its full 500 ms, while the longer limit is there for a
      // trap that is slow to arrive.
      std::vector<QueuedSnmpTrap> traps = waitForTraps(1, c.queued ? 3000 : 500);
      ASSERT_EQ(traps.size(), c.queued ? 1u : 0u) << c.password;
      if (c.queued)
         EXPECT_TRUE(traps[0].pdu->isAuthenticated());
   }
}

TEST_F(RelayedTrapsTest, ADiscoveryRequestGetsAReportWithTheRelayEngine)
{
   // A device socket of the test's own, to read the report the agent passes on.
   int device = socket(AF_INET, SOCK_DGRAM, 0);
   // The port stays zero, so the system picks a free one and getsockname reads it back. In this
   // test, device is the socket and hides the fixture's node of that name.
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(address);
   ASSERT_EQ(bind(device, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
   ASSERT_EQ(getsockname(device, reinterpret_cast<sockaddr *>(&address), &length), 0);

   SNMP_PDU discovery(SNMP_GET_REQUEST, 77, SNMP_VERSION_3);
   discovery.setMessageId(78);
   discovery.setReportable(true);
   // A USM request with neither user name nor engine id is how a sender asks for the receiver's
   // engine id.
   SNMP_SecurityContext noUser;
   noUser.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   BYTE *bytes = nullptr;
   size_t size = discovery.encode(&bytes, &noUser);
   ASSERT_GT(size, 0u);
   // The packet skips the UDP relay and names the test socket's port as its source, in host byte
   // order, so the report comes back to that socket.
   RelaySnmpPacket(*session, 5, Address(DEVICE_ADDRESS), ntohs(address.sin_port), bytes, size, 0);
   MemFree(bytes);

   uint8_t answer[2048];
   // Checked first because recv on this blocking socket would hang the test if no report came.
   ASSERT_TRUE(SocketCanRead(device, 3000));
   ssize_t received = recv(device, answer, sizeof(answer), 0);
   close(device);
   ASSERT_GT(received, 0);
   SNMP_PDU report;
   // The report can be read without credentials; the cast picks the overload of parse that a plain
   // nullptr would leave open.
   ASSERT_TRUE(report.parse(answer, static_cast<size_t>(received), static_cast<SNMP_SecurityContext *>(nullptr)));
   EXPECT_EQ(report.getCommand(), SNMP_REPORT);
   // The ids sent were 77 and 78; as they differ, a report that mixed them up would fail.
   EXPECT_EQ(report.getRequestId(), 77u);
   EXPECT_EQ(report.getMessageId(), 78u);
   static const BYTE relayEngine[] = {0x80, 0x00, 0x00, 0x00, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00};
   // The lengths are asserted first, so memcmp does not read past a shorter id.
   ASSERT_EQ(report.getAuthoritativeEngine().getIdLength(), sizeof(relayEngine));
   EXPECT_EQ(memcmp(report.getAuthoritativeEngine().getId(), relayEngine, sizeof(relayEngine)), 0);
   ASSERT_EQ(report.getContextEngineIdLength(), sizeof(relayEngine));
   ASSERT_NE(report.getVariable(0), nullptr);
   // This is the standard USM counter for unknown engine ids, the one a discovery report carries.
   EXPECT_EQ(report.getVariable(0)->getName().toString(), String(L".1.3.6.1.6.3.15.1.1.4.0"));
   EXPECT_EQ(report.getVariable(0)->getValueAsInt(), 2);
   // Discovery is answered but must not show up as a trap.
   EXPECT_TRUE(waitForTraps(1, 300).empty());
}

TEST_F(RelayedTrapsTest, RelayIdsThatAreMissingOrNotNewAreDropped)
{
   std::vector<uint8_t> trap = EncodedTrap("public");
   struct
   {
      uint32_t relayId;
      // The order matters, as all cases share one session: 0 counts as missing, 7 is the first
      // valid id, a second 7 and then 6 are not above it, and 8 is new again.
      bool queued;
   } cases[] = {{0, false}, {7, true}, {7, false}, {6, false}, {8, true}};
   for (const auto &c : cases)
   {
      RelaySnmpPacket(*session, c.relayId, Address(DEVICE_ADDRESS), 50162, trap.data(), trap.size(), 0);
      EXPECT_EQ(waitForTraps(1, c.queued ? 3000 : 300).size(), c.queued ? 1u : 0u) << c.relayId;
   }
}
