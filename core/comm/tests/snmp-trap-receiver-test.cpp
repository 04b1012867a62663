// The server's trap receiver against net-snmp's snmptrap and snmpinform on
// 127.0.0.1: traps checked against the sending node's credentials
// (community, SNMPv3 user and password, the check switched off for the
// node), informs answered (for SNMPv3 after engine ID discovery with the
// server's own engine), refused traps reported by the node, accepted ones
// turned into events through the trap mappings and written to the trap log.
#include "log-capture.h"
#include "lookup-tree.h"
#include "snmp-tool-state.h"
#include "core-db-environment.h"
#include "wait-for-events.h"
#include "wait-until.h"

#include <ovcore-comm-snmp-traps.h>
#include <ovcore-comm-queues.h>
#include <ovcore-comm-traffic.h>
#include <ovcore-comm-trap-mappings.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-events-codes.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-lookup-address.h>

#include <ovsrvflags.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <ovsnmp.h>
#include <ovsocket.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Runs the real receiver on a loopback port chosen by the kernel and sends it traps with the
// net-snmp tools or from raw sockets. A trap passes from the receiver through a processor to a log
// writer, all outside the test's thread, so results are awaited as queued events and as rows of
// snmp_trap_log. The receiver is shared by the suite, while each test gets its own device node. A
// lookup hook makes loopback stand for that device. Tests that change server flags, limits or
// settings put them back.
const char *TRAP_OID = ".1.3.6.1.6.3.1.1.5.1";
// The device as the node knows it.
const wchar_t *DEVICE_ADDRESS = L"10.9.9.20";

class TestNode : public Node
{
 public:
   using Node::Node;
   void setStatusValue(int status) { m_status = status; }
};

class SnmpTrapReceiverTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      // Most tests recognize an accepted trap by its SNMP_UNMATCHED_TRAP event, as they define no
      // mapping for it.
      SetServerFlag(AF_ENABLE_UNMATCHED_TRAP_EVENT | AF_ALLOW_TRAP_VARBIND_CONVERSION);
      // Port 0: the kernel chooses, and the receiver tells which.
      ASSERT_TRUE(ConfigWriteInt(L"SNMP.Traps.ListenerPort", 0, true));
      StartReceiver();
   }
   // Starts the receiver and waits until it holds its port.
   static void StartReceiver()
   {
      StartSnmpTrapReceiver();
      ASSERT_TRUE(WaitUntil([] { return SnmpTrapReceiverListeningPort() != 0; }));
      // Read again after each start, because with port 0 a restarted receiver may get another
      // port.
      s_port = SnmpTrapReceiverListeningPort();
   }
   static void TearDownTestSuite() { StopSnmpTrapReceiver(); }

   void SetUp() override
   {
      // The device is made before the check for the tools, since TearDown runs for a skipped test
      // too.
      device = Insert(std::make_shared<TestNode>(L"device", Address(DEVICE_ADDRESS), 0));
      device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      useDeviceAsLoopbackSender();
      ClearTables({L"snmp_trap_log", L"snmp_trap_cfg", L"snmp_trap_pmap"});
      LoadTrapMappings();
      // Last of the preparations, so that events from setting up the device are not taken for a
      // trap's.
      DropQueuedEvents();
      if (access("/usr/bin/snmptrap", X_OK) != 0)
         GTEST_SKIP() << "net-snmp tools are not installed";
      UsePrivateSnmpToolState();
   }
   void TearDown() override
   {
      // Must come first: the marker trap needs the device, the lookup hook and the running
      // receiver, and the lines below take the first two away.
      flushTrapPipeline();
      SetTrapSourceLookup(nullptr);
      device.reset();
      ResetObjectStore();
   }

   // The tool with its options against the receiver; true when it
   // succeeded (for an inform: a response came).
   static bool runTool(const std::string &tool, const std::string &options, const std::string &tail = std::string("'' ") + TRAP_OID)
   {
      // The MIB options keep the tool from loading any, so names stay numeric. Without retries a
      // late answer cannot turn one inform into two traps. For snmptrap, success means only that
      // the datagram was sent; a trap the receiver refuses still gives true.
      std::string command = "/usr/bin/" + tool + " -M /nonexistent -m '' -r 0 -t 3 " + options + " 127.0.0.1:" + std::to_string(s_port) +
                            " " + tail + " >/dev/null 2>&1";
      return std::system(command.c_str()) == 0;
   }
   void useV3User()
   {
      // Authentication with SHA-1 and no encryption, matching the authNoPriv options in the test
      // table.
      SNMP_SecurityContext user("trapuser", "trap-auth-pw", SNMP_AUTH_SHA1);
      user.setSecurityModel(SNMP_SECURITY_MODEL_USM);
      device->setSnmpSecurityContext(user);
   }

   // The tools send from loopback, which no node owns: loopback stands for the device.
   static void useDeviceAsLoopbackSender()
   {
      // Only loopback is replaced; any other address is looked up as it is.
      SetTrapSourceLookup([](int32_t zoneUIN, const InetAddress &address)
                          { return FindNodeByIP(zoneUIN, address.isLoopback() ? Address(DEVICE_ADDRESS) : address); });
   }

   // A test may end before the log row of its last trap is written; that row
   // would land in the next test's emptied log. The receiver, processor and
   // writer keep traps in order, so once a marker trap's row is there every
   // earlier trap's is too.
   void flushTrapPipeline()
   {
      // A skipped test sent nothing, and without the tool there is no way to send the marker.
      if (IsSkipped() || access("/usr/bin/snmptrap", X_OK) != 0)
         return;
      // Counts rows of the marker's OID alone and compares with the count before, so the test's
      // own rows cannot be mistaken for it.
      static const wchar_t *MARKER_ROWS = L"SELECT count(*) FROM snmp_trap_log WHERE trap_oid='.1.3.6.1.4.1.99999.0.99'";
      int before = std::stoi(QueryValue(MARKER_ROWS));
      useDeviceAsLoopbackSender();
      // The test may have left the device unmanaged or with other credentials, and a marker that
      // is refused would never reach the log.
      device->setStatusValue(STATUS_NORMAL);
      device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      if (runTool("snmptrap", "-v 2c -c public", "'' .1.3.6.1.4.1.99999.0.99"))
         WaitUntil([&] { return std::stoi(QueryValue(MARKER_ROWS)) > before; });
   }

   // The rows the trap log holds once count have arrived or the time ran out.
   static int waitForLoggedTraps(int count, uint32_t timeoutMs)
   {
      // The last count seen is returned, so a surplus row fails the caller's comparison too. A
      // count of 0 is met at the first look; to see that no row comes, ask for 1 and let the time
      // run out.
      int logged = 0;
      WaitUntil(
          [&]
          {
             logged = std::stoi(QueryValue(L"SELECT count(*) FROM snmp_trap_log"));
             return logged >= count;
          },
          timeoutMs);
      return logged;
   }

   static uint16_t s_port;
   std::shared_ptr<TestNode> device;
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
   // An engine answers with a REPORT only if the message says that one may be sent.
   request.setReportable(true);
   SNMP_SecurityContext noUser;
   // USM with no user and no engine ID is what makes this a discovery: the receiver has to name
   // its own engine in the answer.
   noUser.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   BYTE *bytes = nullptr;
   size_t size = request.encode(&bytes, &noUser);
   SockAddrBuffer sa;
   InetAddress::LOOPBACK.fillSockAddr(&sa, port);
   std::unique_ptr<SNMP_PDU> report;
   // Up to 20 tries of 250 ms, so about 5 seconds before null is returned.
   for (int attempt = 0; (attempt < 20) && (report == nullptr); attempt++)
   {
      sendto(s, bytes, size, 0, &sa.sa, sizeof(sa.sa4));
      if (!SocketCanRead(s, 250))
         continue;
      uint8_t answer[2048];
      ssize_t received = recv(s, answer, sizeof(answer), 0);
      report = std::make_unique<SNMP_PDU>();
      // An answer that cannot be parsed counts as none, and the loop sends again.
      if ((received <= 0) || !report->parse(answer, static_cast<size_t>(received), static_cast<SNMP_SecurityContext *>(nullptr)))
         report.reset();
   }
   // encode allocates the buffer, which is the caller's to free. It is kept until here because
   // each try sends the same bytes.
   MemFree(bytes);
   closesocket(s);
   return report;
}

// count SNMPv2c traps of community "public", each numbered in its request id.
std::vector<std::vector<uint8_t>> EncodedTraps(int count)
{
   SNMP_SecurityContext community("public");
   std::vector<std::vector<uint8_t>> traps;
   for (int i = 0; i < count; i++)
   {
      SNMP_PDU trap(SNMP_TRAP, SNMP_VERSION_2C, SNMP_ObjectId::parse(L".1.3.6.1.6.3.1.1.5.3"), 100, static_cast<uint32_t>(i + 1));
      BYTE *bytes = nullptr;
      size_t size = trap.encode(&bytes, &community);
      // Copied into a vector so that the encoder's buffer can be freed at once.
      traps.emplace_back(bytes, bytes + size);
      MemFree(bytes);
   }
   return traps;
}

std::vector<uint8_t> EngineIdOf(const SNMP_PDU &report)
{
   // The engine is part of the report, so its bytes are copied out and the result may outlive the
   // report.
   const SNMP_Engine &engine = report.getAuthoritativeEngine();
   return std::vector<uint8_t>(engine.getId(), engine.getId() + engine.getIdLength());
}

TEST_F(SnmpTrapReceiverTest, TrapsAndInformsPassOnlyWithTheNodesCredentials)
{
   // The order of the rows matters: the device changes to the SNMPv3 user at the first row that
   // asks for it and stays so. The last row relies on this: the community that passed at the top
   // is refused once the node has a USM user.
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
      if (std::string(c.tool) == "snmpinform")
         EXPECT_TRUE(answered) << "no response reached snmpinform";
      // An accepted trap may take up to 3 seconds, while a refused one costs the full half second,
      // as only the passing of time shows that nothing was accepted.
      std::vector<std::unique_ptr<Event>> events = WaitForEvents(1, c.queued ? 3000 : 500);
      if (!c.queued)
      {
         // Here it is enough that no event of an accepted trap appears; the next test requires the
         // failure event itself.
         EXPECT_TRUE(events.empty() || (events[0]->getCode() == SYS_SNMP_TRAP_AUTH_FAILURE));
         EXPECT_EQ(waitForLoggedTraps(1, 300), 0);
         continue;
      }
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SNMP_UNMATCHED_TRAP));
      EXPECT_EQ(events[0]->getSourceId(), device->getId());
      EXPECT_STREQ(events[0]->getParameters().getValue(0), L".1.3.6.1.6.3.1.1.5.1");
      ASSERT_EQ(waitForLoggedTraps(1, 3000), 1);
      // The row is the last step of the trap's way, so once it is there both queues must have
      // counted back to 0.
      EXPECT_EQ(GetSnmpTrapProcessorQueueSize(), 0);
      EXPECT_EQ(GetSnmpTrapWriterQueueSize(), 0);
      // The log keeps the address the datagram came from, although the node was found under the
      // device's address.
      EXPECT_EQ(QueryValue(L"SELECT ip_addr FROM snmp_trap_log"), L"127.0.0.1");
      EXPECT_EQ(QueryValue(L"SELECT object_id FROM snmp_trap_log"), std::to_wstring(device->getId()));
      EXPECT_EQ(QueryValue(L"SELECT trap_oid FROM snmp_trap_log"), L".1.3.6.1.6.3.1.1.5.1");
      // The next row expects exactly one logged trap again.
      ClearTables({L"snmp_trap_log"});
   }
}

TEST_F(SnmpTrapReceiverTest, ARefusedTrapIsReportedByTheNodeUnlessItsCheckIsOff)
{
   // The tool succeeds although the trap is refused, since nothing answers a trap.
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c wrong"));
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_SNMP_TRAP_AUTH_FAILURE));
   EXPECT_EQ(events[0]->getSourceId(), device->getId());
   EXPECT_EQ(waitForLoggedTraps(1, 300), 0);

   // The node's own attribute overrides the setting for this node; the same wrong community is
   // then accepted and logged.
   device->setCustomAttribute(L"SysConfig:SNMP.Traps.ValidateCredentials", SharedString(L"false"), 0, StateChange::IGNORE);
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c wrong"));
   EXPECT_EQ(waitForLoggedTraps(1, 3000), 1);
}

TEST_F(SnmpTrapReceiverTest, AnEmptyCommunityOfTheNodeAcceptsAny)
{
   // With no community set on the node there is nothing to compare, so a trap with any community
   // passes.
   device->setSnmpSecurityContext(SNMP_SecurityContext(""));
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c anything"));
   EXPECT_EQ(waitForLoggedTraps(1, 3000), 1);
}

TEST_F(SnmpTrapReceiverTest, AnUnmanagedNodeOrNoNodeDecidesBetweenEventAndLog)
{
   // A trap of an unmanaged node is logged without an event. One with no node at all is logged
   // only while all traps are, and then with object id 0.
   const struct
   {
      const char *name;
      bool hasNode;
      bool unmanaged;
      bool logAll;
      bool event;
      int logged;
   } cases[] = {
       {"unmanaged node", true, true, false, false, 1},
       {"no node", false, false, false, false, 0},
       {"no node, log all", false, false, true, false, 1},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The hook stays for the rows that follow, so the row with a node has to come first.
      if (!c.hasNode)
         SetTrapSourceLookup([](int32_t, const InetAddress &) { return std::shared_ptr<Node>(); });
      device->setStatusValue(c.unmanaged ? STATUS_UNMANAGED : STATUS_NORMAL);
      if (c.logAll)
         SetServerFlag(AF_LOG_ALL_SNMP_TRAPS);
      ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public"));
      EXPECT_EQ(WaitForEvents(1, c.event ? 3000 : 500).size(), c.event ? 1u : 0u);
      EXPECT_EQ(waitForLoggedTraps(c.logged, c.logged ? 3000 : 300), c.logged);
      if (c.logged)
         EXPECT_EQ(QueryValue(L"SELECT object_id FROM snmp_trap_log"), c.hasNode ? std::to_wstring(device->getId()) : L"0");
      // Cleared in every round, so that the flag cannot reach the next row or a later test.
      ClearServerFlag(AF_LOG_ALL_SNMP_TRAPS);
      ClearTables({L"snmp_trap_log"});
   }
}
} // namespace

TEST_F(SnmpTrapReceiverTest, ATrapOfAFloodingNodeIsLoggedWithoutEvent)
{
   // With these limits the first check that finds more than one trap starts the flood; the three
   // counted below are enough.
   g_snmpTrapRateLimitThreshold = 1;
   g_snmpTrapRateLimitDuration = 0;
   for (int i = 0; i < 3; i++)
      device->incSnmpTrapCount();
   // The check is dated five seconds back, so the one made when the real trap arrives falls in a
   // later second and compares anew. The three traps added next keep that one above the limit of
   // 1.
   EXPECT_FALSE(device->checkTrapShouldBeProcessed(time(nullptr) - 5));
   // Busy still when the trap comes.
   for (int i = 0; i < 3; i++)
      device->incSnmpTrapCount();
   // Removes the event of the flood's start, so that any event found below is the trap's.
   DropQueuedEvents();
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public"));
   EXPECT_EQ(waitForLoggedTraps(1, 3000), 1);
   EXPECT_TRUE(WaitForEvents(1, 300).empty());
   g_snmpTrapRateLimitThreshold = 0;
   g_snmpTrapRateLimitDuration = 15;
}

TEST_F(SnmpTrapReceiverTest, AModuleThatTakesTheNodesTrapLeavesNoUnmatchedEvent)
{
   // Static because a lambda used as a plain function pointer cannot capture, and atomic because
   // the handler is called outside the test's thread.
   static std::atomic<uint32_t> s_hookedNodeId{0};
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfTrapHandler = [](SNMP_PDU *, Node *node)
   {
      s_hookedNodeId = node->getId();
      // True says that the module took the trap: no event follows, but the trap is still logged.
      return true;
   };
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public"));
   EXPECT_EQ(waitForLoggedTraps(1, 3000), 1);
   EXPECT_TRUE(WaitForEvents(1, 300).empty());
   EXPECT_EQ(s_hookedNodeId, device->getId());
   // Takes the handler out again, or it would swallow the traps of later tests.
   g_moduleList.clear();
}

TEST_F(SnmpTrapReceiverTest, TheDefaultSourceLookupFindsTheNodeByItsAddress)
{
   // Null brings back the lookup by address that SetUp had replaced.
   SetTrapSourceLookup(nullptr);
   EXPECT_EQ(FindTrapSourceNode(0, Address(DEVICE_ADDRESS)), device);
   EXPECT_EQ(FindTrapSourceNode(0, Address(L"10.9.9.21")), nullptr);
}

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
      // The setting is written while the receiver is down, so the start that follows picks it up.
      // Each start also renews s_port, which Discover is given below.
      StopSnmpTrapReceiver();
      ASSERT_TRUE(ConfigWriteStr(L"SNMP.EngineId", c.setting, true));
      StartReceiver();
      std::unique_ptr<SNMP_PDU> report = Discover(s_port);
      ASSERT_NE(report, nullptr);
      EXPECT_EQ(report->getCommand(), SNMP_REPORT);
      // The two ids are those Discover put into its request; an answer has to repeat them to be
      // matched to it.
      EXPECT_EQ(report->getRequestId(), 77u);
      EXPECT_EQ(report->getMessageId(), 78u);
      EXPECT_EQ(EngineIdOf(*report), c.engineId);
      ASSERT_EQ(report->getContextEngineIdLength(), c.engineId.size());
      ASSERT_NE(report->getVariable(0), nullptr);
      // The counter of requests with an unknown engine ID, by which a sender recognizes the answer
      // to a discovery.
      EXPECT_EQ(report->getVariable(0)->getName().toString(), String(L".1.3.6.1.6.3.15.1.1.4.0"));
      EXPECT_EQ(report->getVariable(0)->getValueAsInt(), 2);
   }
   // Discovery requests are answered but are not traps, so no row may come from them.
   EXPECT_EQ(waitForLoggedTraps(1, 300), 0);
}

TEST_F(SnmpTrapReceiverTest, AMappedTrapRaisesItsEventWithTheParametersItSelects)
{
   // The mapping below names this code, so its template has to exist first.
   DefineEventTemplates({90001});
   uint32_t id = 0;
   // The script fails (an unknown function) unless it sees the trap's OID and variables.
   json_t *mapping = json_loads(R"({"oid":".1.3.6.1.4.1.99999.0","eventCode":90001,"parameters":[
      {"position":1},{"oid":".1.3.6.1.2.1.1.5"},{"oid":".1.3.6.1.2.1.1.99"},{"position":9}],
      "transformationScript":"if ($trap != \".1.3.6.1.4.1.99999.0.1\") return missing(); if ($varbinds[0].value != \"first\") return missing(); if ($varbinds[1].name != \".1.3.6.1.2.1.1.5.0\") return missing();"})",
                                0, nullptr);
   ASSERT_EQ(CreateTrapMappingFromJson(mapping, &id), 0u);
   json_decref(mapping);
   LogCapture log(9);
   const std::string variables = " .1.3.6.1.2.1.1.6.0 s first .1.3.6.1.2.1.1.5.0 s named";
   // Both rows are the same trap. In version 1 it is given as enterprise .99999, generic 6 and
   // specific 1, which becomes the OID .99999.0.1 that version 2c sends directly.
   const struct
   {
      const char *options;
      std::string tail;
   } cases[] = {
       {"-v 2c -c public", "'' .1.3.6.1.4.1.99999.0.1" + variables},
       {"-v 1 -c public", ".1.3.6.1.4.1.99999 '' 6 1 ''" + variables},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.options);
      ASSERT_TRUE(runTool("snmptrap", c.options, c.tail));
      std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0]->getCode(), 90001u);
      const EventParameters &parameters = events[0]->getParameters();
      std::vector<std::wstring> names, values;
      for (int i = 0; i < parameters.size(); i++)
      {
         names.push_back(parameters.getName(i));
         values.push_back(parameters.getValue(i));
      }
      // An OID the trap lacks and a position past its variables add nothing; the port comes last.
      EXPECT_EQ(names, (std::vector<std::wstring>{L"oid", L"1", L".1.3.6.1.2.1.1.5.0", L"sourcePort"}));
      ASSERT_EQ(values.size(), 4u);
      EXPECT_EQ(values[0], L".1.3.6.1.4.1.99999.0.1");
      EXPECT_EQ(values[1], L"first");
      EXPECT_EQ(values[2], L"named");
      EXPECT_GT(std::stoi(values[3]), 0);
   }
   // The script reports a mismatch only by failing, so an empty count proves that it saw the right
   // OID and variables in both versions.
   EXPECT_EQ(log.count(L"Script execution error"), 0u) << log.dump();

   json_t *failing = json_loads(R"({"oid":".1.3.6.1.4.1.99998","transformationScript":"return missing();"})", 0, nullptr);
   ASSERT_EQ(CreateTrapMappingFromJson(failing, &id), 0u);
   json_decref(failing);
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public", "'' .1.3.6.1.4.1.99998.1"));
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u) << "a failing script leaves the event posted";
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SNMP_UNMATCHED_TRAP));
   // The capture covers the whole test, and the count was 0 before, so this one error is the
   // failing script's.
   EXPECT_EQ(log.count(L"Script execution error"), 1u);
}

// Junk on the trap port costs only its reading, so a trap sent behind a
// flood of it is not held up by it.
TEST_F(SnmpTrapReceiverTest, ATrapBehindAFloodOfUndecodableDatagramsArrivesPromptly)
{
   // A first trap proves that the receiver reads its port, so a miss below can be put down to the
   // junk.
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public"));
   ASSERT_EQ(waitForLoggedTraps(1, 5000), 1) << "the receiver listens";
   ClearTables({L"snmp_trap_log"});
   LogCapture log;
   SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
   SockAddrBuffer sa;
   InetAddress::LOOPBACK.fillSockAddr(&sa, s_port);
   // A single "x" is no SNMP message, so each of the 100 datagrams fails to decode.
   for (int i = 0; i < 100; i++)
      ASSERT_EQ(sendto(s, "x", 1, 0, &sa.sa, sizeof(sa.sa4)), 1);
   closesocket(s);
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public"));
   EXPECT_EQ(waitForLoggedTraps(1, 5000), 1);
   // The drops are reported together in a line that names the last sender.
   EXPECT_TRUE(log.contains(L"SNMP datagrams that could not be decoded were dropped (the last from 127.0.0.1)")) << log.dump();
}

// Sent back to back, more traps than one read of the port takes wait
// together in the socket; none is lost between the reads.
TEST_F(SnmpTrapReceiverTest, ABurstLargerThanOneReadArrivesWhole)
{
   const int TRAPS = 200;
   std::vector<std::vector<uint8_t>> traps = EncodedTraps(TRAPS);
   // Both counters run on through the whole suite, so only their growth during this test is
   // compared.
   uint64_t received = GetReceivedSnmpTrapCount(), dropped = GetDroppedSnmpTrapCount();
   SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
   SockAddrBuffer sa;
   InetAddress::LOOPBACK.fillSockAddr(&sa, s_port);
   // All datagrams are encoded beforehand, so nothing slows the sending and they pile up in the
   // socket.
   for (const std::vector<uint8_t> &trap : traps)
      ASSERT_EQ(sendto(s, trap.data(), trap.size(), 0, &sa.sa, sizeof(sa.sa4)), static_cast<ssize_t>(trap.size()));
   closesocket(s);
   EXPECT_EQ(waitForLoggedTraps(TRAPS, 20000), TRAPS);
   EXPECT_EQ(GetReceivedSnmpTrapCount() - received, static_cast<uint64_t>(TRAPS));
   EXPECT_EQ(GetDroppedSnmpTrapCount(), dropped);
}

// The socket's receive buffer is the setting's (the system may grant more,
// as Linux doubles it for its bookkeeping), and the log tells what was granted.
TEST_F(SnmpTrapReceiverTest, TheSocketsReceiveBufferIsTheSettingsAndIsLogged)
{
   LogCapture log;
   // The buffer size takes effect when the socket is opened, so the receiver is stopped for the
   // change.
   StopSnmpTrapReceiver();
   ASSERT_TRUE(ConfigWriteInt(L"SNMP.Traps.ReceiveBufferSize", 131072, true));
   StartReceiver();
   std::vector<std::wstring> lines = log.messagesStartingWith(L"I [net.listener] Listener SNMPTrapReceiver: receive buffer of 131072 bytes asked for");
   ASSERT_FALSE(lines.empty()) << log.dump();
   // The granted size follows the last comma of the line; stol reads its digits and ignores
   // whatever comes after them.
   size_t granted = lines[0].rfind(L", ");
   ASSERT_NE(granted, std::wstring::npos);
   EXPECT_GE(std::stol(lines[0].substr(granted + 2)), 131072) << lines[0];
   ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public"));
   EXPECT_EQ(waitForLoggedTraps(1, 5000), 1) << "the receiver listens with it";
   // Deletes the setting and restarts, so that the tests after this one run with the default
   // buffer again.
   StopSnmpTrapReceiver();
   ConfigDelete(L"SNMP.Traps.ReceiveBufferSize");
   StartReceiver();
}

// A text of the trap is decoded from the node's SNMP code page, else from
// the server's, else as UTF-8.
TEST_F(SnmpTrapReceiverTest, TrapTextsAreDecodedFromTheNodesCodePageElseTheServers)
{
   // The bytes are sent as a hexadecimal string, so the tool's locale has no part in it. C1 C2 is
   // two Cyrillic letters in KOI8-R, and E9 in ISO-8859-1 is the same letter as C3 A9 in UTF-8.
   // The first row sets both code pages to show that the node's wins.
   const struct
   {
      const char *nodeCodepage;
      const char *serverCodepage;
      const char *bytes;
      const wchar_t *text;
   } cases[] = {
       {"KOI8-R", "ISO-8859-1", "C1 C2", L"\x0430\x0431"},
       {"", "ISO-8859-1", "E9", L"\x00E9"},
       {"", "", "C3 A9", L"\x00E9"},
   };
   // The texts expected below hold with this flag off; the other tests run with it on, so the end
   // of the test sets it again.
   ClearServerFlag(AF_ALLOW_TRAP_VARBIND_CONVERSION);
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.nodeCodepage + std::string("/") + c.serverCodepage);
      // The node's code page is set the way a client would do it, through an object change; an
      // empty one takes the node's choice away again.
      OVCPMessage change(CMD_MODIFY_OBJECT, 1);
      change.setField(VID_OBJECT_ID, device->getId());
      change.setFieldFromUtf8String(VID_SNMP_CODEPAGE, c.nodeCodepage);
      ASSERT_EQ(device->modifyFromMessage(change, nullptr), 0u);
      // The size bounds the copy and leaves the global text terminated; it is emptied after the
      // loop.
      snprintf(g_snmpCodepage, sizeof(g_snmpCodepage), "%s", c.serverCodepage);
      ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public", std::string("'' ") + TRAP_OID + " .1.3.6.1.2.1.1.6.0 x '" + c.bytes + "'"));
      ASSERT_EQ(waitForLoggedTraps(1, 5000), 1);
      EXPECT_EQ(QueryValue(L"SELECT trap_varlist FROM snmp_trap_log"), std::wstring(L".1.3.6.1.2.1.1.6.0 == '") + c.text + L"'");
      ClearTables({L"snmp_trap_log"});
   }
   g_snmpCodepage[0] = 0;
   SetServerFlag(AF_ALLOW_TRAP_VARBIND_CONVERSION);
}

// A trap from no known node offers its sender to discovery only while traps
// feed discovery.
TEST_F(SnmpTrapReceiverTest, AnUnknownSenderGoesToDiscoveryOnlyWhenTrapsFeedIt)
{
   SetTrapSourceLookup([](int32_t, const InetAddress &) { return std::shared_ptr<Node>(); });
   const wchar_t *offered = L"SNMP trap not matched to node, adding new IP address 127.0.0.1 for discovery";
   for (bool trapDiscovery : {false, true})
   {
      SCOPED_TRACE(trapDiscovery ? "trap discovery on" : "trap discovery off");
      SetServerFlag(AF_SNMP_TRAP_DISCOVERY, trapDiscovery);
      // A new capture in each round, so that lines from the round before cannot satisfy or spoil
      // the checks.
      LogCapture log;
      ASSERT_TRUE(runTool("snmptrap", "-v 2c -c public"));
      if (trapDiscovery)
      {
         EXPECT_TRUE(WaitUntil([&] { return log.contains(offered); })) << log.dump();
      }
      else
      {
         // The offer's absence says something only once the trap has been looked up, so the line
         // about the missing node is awaited first.
         ASSERT_TRUE(WaitUntil([&] { return log.contains(L"SNMP trap from 127.0.0.1 not matched to any node"); })) << log.dump();
         EXPECT_FALSE(log.contains(offered)) << log.dump();
      }
   }
   ClearServerFlag(AF_SNMP_TRAP_DISCOVERY);
}
