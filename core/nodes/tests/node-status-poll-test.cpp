// The node's status poll against real peers: an snmpd of this test's own
// (scripts/snmpd-test-server.sh), paused and resumed, reached through the
// test agent as SNMP proxy; a scripted SNMP device on a veth pair whose
// address is taken away; the pymodbus device of the Modbus tests and a
// refusing port beside it; and the node's verdicts without a peer.
#include "ovcore-nodes-clock.h"
#include "status-poll-fixture.h"

#include "modbus-peer.h"
#include "network-namespace.h"
#include "python-snmp-peer.h"
#include "sshd-peer.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>
#include <ovcore-kernel-settings.h>

#include <ovcp-codes.h>
#include <ovsnmp-request.h>
#include <ovsnmp-security.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// Events of the poll itself, without the node status events the compound
// status recalculation posts.
std::vector<uint32_t> PollEventCodes(const std::vector<SystemEvent> &events)
{
   std::vector<uint32_t> codes;
   for (uint32_t code : CodesOf(events))
      if ((code < SYS_NODE_NORMAL) || (code > SYS_NODE_UNMANAGED) || (code == SYS_NODE_DOWN) || (code == SYS_NODE_UP))
         codes.push_back(code);
   return codes;
}

size_t Occurrences(const std::wstring &text, const std::wstring &part)
{
   size_t count = 0;
   for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
      count++;
   return count;
}

// An snmpd of this test alone, so that pausing it disturbs no other test.
class OwnSnmpd
{
 public:
   OwnSnmpd() : m_dir(std::string("/tmp/ovsnmpd-status-") + std::to_string(getpid()))
   {
      if (system(("bash " SNMPD_SCRIPT " start " + m_dir + " >/dev/null 2>&1").c_str()) != 0)
         return;
      std::ifstream env(m_dir + "/snmp.env");
      std::string line, folder;
      while (std::getline(env, line))
      {
         if (line.rfind("ORVANE_TEST_SNMP_PORT=", 0) == 0)
            m_port = static_cast<uint16_t>(std::stoi(line.substr(22)));
         else if (line.rfind("ORVANE_TEST_SNMP_DIR=", 0) == 0)
            folder = line.substr(21);
      }
      std::ifstream pidFile(folder + "/snmpd.pid");
      pidFile >> m_pid;
   }
   ~OwnSnmpd()
   {
      resume();
      system(("bash " SNMPD_SCRIPT " stop " + m_dir + " >/dev/null 2>&1").c_str());
   }
   bool ready() const { return (m_port != 0) && (m_pid > 0); }
   uint16_t port() const { return m_port; }
   void pause() { kill(m_pid, SIGSTOP); }
   void resume()
   {
      if (m_pid > 0)
         kill(m_pid, SIGCONT);
   }

 private:
   std::string m_dir;
   uint16_t m_port = 0;
   pid_t m_pid = 0;
};

class StatusPollTest : public StatusPollTestBase
{
 protected:
   void TearDown() override
   {
      agent.stop();
      SetNodesClock(nullptr);
      StatusPollTestBase::TearDown();
   }

   std::shared_ptr<TestNode> agentNode()
   {
      if (!agent.start())
         return nullptr;
      auto node = Insert(std::make_shared<TestNode>(L"agent", Address(L"127.0.0.1"), 0));
      node->setAgentPort(agent.port());
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      return node;
   }

   // A NETCONF device behind the proxy, which the test agent answers for.
   std::shared_ptr<TestNode> netconfDevice(const std::shared_ptr<TestNode> &proxy, const wchar_t *name, const wchar_t *address)
   {
      char text[64];
      agent.config().options[std::string("netconf.") + Address(address).toStringA(text) + ".capabilities"] =
          "urn:ietf:params:netconf:base:1.1";
      auto node = Insert(std::make_shared<TestNode>(name, Address(address), 0));
      node->setCapabilities(NC_IS_NETCONF);
      node->setProxy(ProxyKind::NETCONF, proxy->getId());
      node->setSshCredentials(L"admin", L"");
      return node;
   }

   TestAgent agent;
};

time_t s_testNow = 0;
time_t TestClock()
{
   return s_testNow;
}
} // namespace

TEST_F(StatusPollTest, AnSnmpAgentThatStopsTakesTheNodeDownAndBackUpWithASecondRunOfTheChecks)
{
   OwnSnmpd snmpd;
   ASSERT_TRUE(snmpd.ready()) << "the test's own snmpd did not start";
   std::shared_ptr<TestNode> proxy = agentNode();
   ASSERT_NE(proxy, nullptr);
   agent.config().options["snmp.redirect.192.0.2.20"] = "127.0.0.1";
   SnmpSetDefaultTimeout(300);

   auto node = Insert(std::make_shared<TestNode>(L"device", Address(L"192.0.2.20"), 0));
   node->setCapabilities(NC_IS_SNMP);
   node->setProxy(ProxyKind::SNMP, proxy->getId());
   node->setSnmpPort(snmpd.port());
   node->setSnmpVersion(SNMP_VERSION_2C);
   SNMP_SecurityContext community("public");
   node->setSnmpSecurityContext(community);

   PollerSession session;
   ForcedStatusPoll(*node, &session);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), std::vector<uint32_t>());
   EXPECT_NE(session.messages.find(L"Node is connected"), std::wstring::npos) << session.messages;

   snmpd.pause();
   ForcedStatusPoll(*node, &session);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), (std::vector<uint32_t>{SYS_NODE_DOWN, SYS_SNMP_UNREACHABLE}));
   EXPECT_EQ(node->getState() & (DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE), DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE);
   EXPECT_NE(node->getDownSince(), 0);

   snmpd.resume();
   session.messages.clear();
   ForcedStatusPoll(*node, &session);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), (std::vector<uint32_t>{SYS_NODE_UP, SYS_SNMP_OK}));
   EXPECT_EQ(node->getState() & (DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE), 0u);
   EXPECT_EQ(node->getDownSince(), 0);
   EXPECT_EQ(Occurrences(session.messages, L"Checking SNMP agent connectivity"), 2u) << session.messages;
   EXPECT_NE(session.messages.find(L"Node recovered from unreachable state"), std::wstring::npos);
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
}

// A check whose SNMP transport cannot be made fails as one without an
// answer does: through an SNMP proxy without an agent to carry the request,
// and with the device's address taken away from the network under the
// server, so that every request fails at once with "network unreachable".
// The poller runs inside a namespace whose only route to the device is the
// veth pair, so that no request takes this machine's default route once
// that route is gone.
TEST_F(StatusPollTest, AnSnmpDeviceThatCannotBeReachedAnyMoreGoesDown)
{
   NetworkNamespace network("ovgone", PeerNetwork());
   if (!network.unavailable().empty())
      GTEST_SKIP() << network.unavailable();
   const std::string ticks = "/tmp/ovgone-ticks-" + std::to_string(getpid());
   std::ofstream(ticks) << 100;
   char hostEnd[64], farEnd[64];
   PythonSnmpPeer agent(UPTIME_AGENT, {ticks, network.hostEnd().toStringA(hostEnd)});
   ASSERT_NE(agent.port(), 0);
   auto device = [&](const wchar_t *name)
   {
      auto node = Insert(std::make_shared<TestNode>(name, network.hostEnd(), 0));
      node->setCapabilities(NC_IS_SNMP);
      node->setSnmpPort(agent.port());
      node->setSnmpVersion(SNMP_VERSION_2C);
      SNMP_SecurityContext community("public");
      node->setSnmpSecurityContext(community);
      return node;
   };
   auto poll = [&network](TestNode &node, PollerSession &session)
   { EXPECT_TRUE(network.runWithin([&] { ForcedStatusPoll(node, &session); })) << "the poll ran inside the namespace"; };

   auto direct = device(L"direct");
   PollerSession reached;
   poll(*direct, reached);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), std::vector<uint32_t>());
   EXPECT_NE(reached.messages.find(L"Node is connected"), std::wstring::npos) << reached.messages;

   auto agentless = Insert(std::make_shared<TestNode>(L"agentless proxy", Address(L"127.0.0.1"), 0));
   auto proxied = device(L"proxied");
   proxied->setProxy(ProxyKind::SNMP, agentless->getId());
   PollerSession throughProxy;
   poll(*proxied, throughProxy);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), (std::vector<uint32_t>{SYS_NODE_DOWN, SYS_SNMP_UNREACHABLE}));
   EXPECT_EQ(proxied->getState() & (DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE), DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE);

   ASSERT_TRUE(network.run("ip -4 addr flush to " + std::string(network.farEnd().toStringA(farEnd)) + "/32"));
   PollerSession takenAway;
   poll(*direct, takenAway);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), (std::vector<uint32_t>{SYS_NODE_DOWN, SYS_SNMP_UNREACHABLE}));
   EXPECT_EQ(direct->getState() & (DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE), DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE);
   EXPECT_NE(takenAway.messages.find(L"SNMP agent unreachable"), std::wstring::npos) << takenAway.messages;
   unlink(ticks.c_str());
}

TEST_F(StatusPollTest, AnSshLoginThroughTheProxyAgentKeepsSshReachable)
{
   REQUIRE_SSHD_PEER();
   std::shared_ptr<TestNode> proxy = agentNode();
   ASSERT_NE(proxy, nullptr);
   agent.config().options["ssh.redirect.192.0.2.50"] = "127.0.0.1";
   agent.config().options["ssh.key.1"] = SshdPeer::get().keyFile();

   auto node = Insert(std::make_shared<TestNode>(L"ssh-device", Address(L"192.0.2.50"), 0));
   node->setCapabilities(NC_IS_SSH);
   node->setProxy(ProxyKind::SSH, proxy->getId());
   node->setSshPort(SshdPeer::get().port());
   node->setSshCredentials(SshdPeer::get().user().c_str(), L"");
   node->setSshKeyId(1);
   PollerSession session;
   ForcedStatusPoll(*node, &session);
   EXPECT_NE(session.messages.find(L"SSH connection avaliable"), std::wstring::npos) << session.messages;
   EXPECT_EQ(node->getState() & (NSF_SSH_UNREACHABLE | DCSF_UNREACHABLE), 0u);

   // A key the agent does not have: the login fails, SSH is lost.
   node->setSshKeyId(2);
   ForcedStatusPoll(*node, &session);
   std::vector<uint32_t> codes = PollEventCodes(TakeSystemEvents());
   EXPECT_NE(std::find(codes.begin(), codes.end(), SYS_SSH_UNREACHABLE), codes.end());
   EXPECT_NE(node->getState() & NSF_SSH_UNREACHABLE, 0u);
}

TEST_F(StatusPollTest, ANetconfDeviceThatStopsAnsweringThroughTheProxyAgentBecomesUnreachable)
{
   std::shared_ptr<TestNode> proxy = agentNode();
   ASSERT_NE(proxy, nullptr);
   auto node = netconfDevice(proxy, L"netconf-device", L"192.0.2.51");
   PollerSession session;
   ForcedStatusPoll(*node, &session);
   EXPECT_NE(session.messages.find(L"NETCONF connection available"), std::wstring::npos) << session.messages;
   EXPECT_EQ(node->getState() & NSF_NETCONF_UNREACHABLE, 0u);
   EXPECT_EQ(agent.countReceived(CMD_NETCONF_GET), 1u);

   agent.config().options["netconf.192.0.2.51.error"] = "440";
   ForcedStatusPoll(*node, &session);
   std::vector<uint32_t> codes = PollEventCodes(TakeSystemEvents());
   EXPECT_NE(std::find(codes.begin(), codes.end(), SYS_NETCONF_UNREACHABLE), codes.end());
   EXPECT_NE(node->getState() & NSF_NETCONF_UNREACHABLE, 0u);
   EXPECT_NE(session.messages.find(L"Cannot connect to NETCONF"), std::wstring::npos) << session.messages;
}

// Failures spread between answers never add up to a loss.
TEST_F(StatusPollTest, OnlyNetconfFailuresInARowMakeItUnreachable)
{
   std::shared_ptr<TestNode> proxy = agentNode();
   ASSERT_NE(proxy, nullptr);
   auto node = netconfDevice(proxy, L"netconf-flaky", L"192.0.2.52");
   node->setRequiredPollCount(2);
   PollerSession session;
   for (bool answers : {false, true, false, true, false})
   {
      if (answers)
         agent.config().options.erase("netconf.192.0.2.52.error");
      else
         agent.config().options["netconf.192.0.2.52.error"] = "440";
      ForcedStatusPoll(*node, &session);
      EXPECT_EQ(node->getState() & NSF_NETCONF_UNREACHABLE, 0u) << session.messages;
   }
   ForcedStatusPoll(*node, &session);
   EXPECT_NE(node->getState() & NSF_NETCONF_UNREACHABLE, 0u) << "the second failure in a row";
}

TEST_F(StatusPollTest, AModbusDeviceThatStopsAnsweringLosesItsCapabilityAfterTheExpiration)
{
   ASSERT_TRUE(ModbusPeer::get().ready());
   s_testNow = 1800000000;
   SetNodesClock(TestClock);
   auto node = Insert(std::make_shared<TestNode>(L"plc", Address(L"127.0.0.1"), 0));
   node->setCapabilities(NC_IS_MODBUS_TCP | NC_IS_NETCONF);
   node->setModbusUnitId(1);
   node->setModbusTcpPort(ModbusPeer::get().port());

   PollerSession session;
   ForcedStatusPoll(*node, &session);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), std::vector<uint32_t>());

   node->setModbusTcpPort(ModbusPeer::refusingPort());
   ForcedStatusPoll(*node, &session);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), std::vector<uint32_t>{SYS_MODBUS_UNREACHABLE});
   EXPECT_NE(node->getState() & NSF_MODBUS_UNREACHABLE, 0u);

   // Within the expiration the capability stays; past it, it goes.
   s_testNow += 604800;
   ForcedStatusPoll(*node, &session);
   EXPECT_EQ(PollEventCodes(TakeSystemEvents()), std::vector<uint32_t>());
   EXPECT_NE(node->getCapabilities() & NC_IS_MODBUS_TCP, 0u);

   s_testNow += 1;
   session.messages.clear();
   ForcedStatusPoll(*node, &session);
   std::vector<SystemEvent> events = TakeSystemEvents();
   ASSERT_EQ(PollEventCodes(events), std::vector<uint32_t>{SYS_NODE_CAPABILITIES_CHANGED});
   EXPECT_EQ(node->getCapabilities(), NC_IS_NETCONF);
   EXPECT_EQ(node->getState() & NSF_MODBUS_UNREACHABLE, 0u);
   EXPECT_NE(session.messages.find(L"Attribute isModbusTCP set to FALSE"), std::wstring::npos) << session.messages;
   auto changed = std::find_if(events.begin(), events.end(), [](const SystemEvent &e) { return e.code == SYS_NODE_CAPABILITIES_CHANGED; });
   // Bit 38 (NETCONF) reaches the text.
   EXPECT_EQ(changed->parameters[L"oldCapabilities"], L"0x0000004001000000");
   EXPECT_EQ(changed->parameters[L"newCapabilities"], L"0x0000004000000000");
}

TEST_F(StatusPollTest, ANodeGoesDownWithoutTheDownEventWhenAllItsPollersAreDisabled)
{
   struct Case
   {
      uint32_t flags;
      bool nodeDownPosted;
   } cases[] = {
       {NF_DISABLE_SNMP | NF_DISABLE_AGENT | NF_DISABLE_ICMP | NF_DISABLE_ETHERNET_IP, false},
       {NF_DISABLE_SNMP | NF_DISABLE_AGENT | NF_DISABLE_ICMP, true},
   };
   int n = 0;
   for (const Case &c : cases)
   {
      std::wstring address = L"192.0.2." + std::to_wstring(30 + n++);
      auto node = Insert(std::make_shared<TestNode>(L"silent", Address(address.c_str()), 0));
      node->setFlags(c.flags);
      PollerSession session;
      ForcedStatusPoll(*node, &session);
      std::vector<uint32_t> codes = PollEventCodes(TakeSystemEvents());
      EXPECT_EQ(std::count(codes.begin(), codes.end(), SYS_NODE_DOWN), c.nodeDownPosted ? 1 : 0) << c.flags;
      EXPECT_NE(node->getState() & DCSF_UNREACHABLE, 0u);
      EXPECT_EQ(session.messages.find(L"All poller methods") != std::wstring::npos, !c.nodeDownPosted) << session.messages;
   }
}

TEST_F(StatusPollTest, APrimaryAddressThatDoesNotAnswerThePingLeavesTheNodeDown)
{
   SilentSubnet subnet;
   if (!subnet.unavailable().empty())
      GTEST_SKIP() << subnet.unavailable();
   uint32_t savedTimeout = g_icmpPingTimeout;
   g_icmpPingTimeout = 200;
   auto node = Insert(std::make_shared<TestNode>(L"pinged", subnet.silentAddress(0), 0));
   node->setFlags(NF_PING_PRIMARY_IP);
   PollerSession session;
   ForcedStatusPoll(*node, &session);
   g_icmpPingTimeout = savedTimeout;
   EXPECT_NE(session.messages.find(L"Primary IP address is not responding to ICMP ping"), std::wstring::npos) << session.messages;
   EXPECT_NE(node->getState() & DCSF_UNREACHABLE, 0u);
}

// Scheduled polls of nodes that only the ping of their primary address can
// find up wait for their pings off the pool, all at once on a pool of one
// worker, and each takes its own answer; a node with an access method runs
// its poll as before. The node that answers stands on this host's end of a
// veth pair of the test's own.
TEST_F(StatusPollTest, ScheduledPollsOfPingedNodesEachTakeTheAnswerOfTheirOwnPing)
{
   SilentSubnet subnet;
   if (!subnet.unavailable().empty())
      GTEST_SKIP() << subnet.unavailable();
   NetworkNamespace own("ovpst", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress local = own.hostEnd();
   uint32_t savedTimeout = g_icmpPingTimeout;
   g_icmpPingTimeout = 200;
   g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 1, 0);

   struct Pinged
   {
      std::shared_ptr<TestNode> node;
      bool answers;
   };
   std::vector<Pinged> nodes;
   for (int i = 0; i < 20; i++)
      nodes.push_back({Insert(std::make_shared<TestNode>((L"silent-" + std::to_wstring(i)).c_str(), subnet.silentAddress(i), 0)), false});
   nodes.push_back({Insert(std::make_shared<TestNode>(L"local", local, 0)), true});
   auto withSnmp = Insert(std::make_shared<TestNode>(L"snmp-too", subnet.silentAddress(20), 0));
   withSnmp->setCapabilities(NC_IS_SNMP);
   withSnmp->setFlags(NF_PING_PRIMARY_IP | NF_DISABLE_SNMP);
   nodes.push_back({withSnmp, false});
   auto stillSnmp = Insert(std::make_shared<TestNode>(L"snmp", local, 0));
   stillSnmp->setCapabilities(NC_IS_SNMP);
   stillSnmp->setFlags(NF_PING_PRIMARY_IP);
   stillSnmp->setSnmpPort(1);
   SnmpSetDefaultTimeout(100);
   for (Pinged &pinged : nodes)
   {
      if (pinged.node != withSnmp)
         pinged.node->setFlags(NF_PING_PRIMARY_IP);
      ScheduledStatusPoll(*pinged.node);
   }
   // Without a worker of its own to wait on, the SNMP node's poll ran here.
   ScheduledStatusPoll(*stillSnmp);
   EXPECT_FALSE(stillSnmp->statusPollPending());
   for (Pinged &pinged : nodes)
      EXPECT_TRUE(WaitUntil([&pinged] { return !pinged.node->statusPollPending(); }, 30000)) << pinged.node->getName();
   ThreadPoolDestroy(g_pollerThreadPool);
   g_pollerThreadPool = nullptr;
   g_icmpPingTimeout = savedTimeout;
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);

   for (const Pinged &pinged : nodes)
      EXPECT_EQ((pinged.node->getState() & DCSF_UNREACHABLE) == 0, pinged.answers) << pinged.node->getName();
   std::vector<uint32_t> codes = PollEventCodes(TakeSystemEvents());
   EXPECT_EQ(std::count(codes.begin(), codes.end(), SYS_NODE_DOWN), 21);
}

TEST_F(StatusPollTest, AnAgentNodeWithoutAUsableAddressIsUnreachableForItsLostTunnel)
{
   auto node = Insert(std::make_shared<TestNode>(L"tunnelled", InetAddress(), 0));
   node->setCapabilities(NC_IS_NATIVE_AGENT);
   node->setFlags(NF_AGENT_OVER_TUNNEL_ONLY);
   ForcedStatusPoll(*node, nullptr);
   std::vector<SystemEvent> events = TakeSystemEvents();
   auto unreachable = std::find_if(events.begin(), events.end(), [](const SystemEvent &e) { return e.code == SYS_NODE_UNREACHABLE; });
   ASSERT_NE(unreachable, events.end());
   EXPECT_EQ(unreachable->parameters[L"reasonCode"], L"9");
   EXPECT_EQ(unreachable->parameters[L"reason"], L"Agent tunnel disconnected");
   EXPECT_NE(node->getState() & DCSF_UNREACHABLE, 0u);

   // A node without an agent keeps its state.
   auto plain = Insert(std::make_shared<TestNode>(L"plain", InetAddress(), 0));
   ForcedStatusPoll(*plain, nullptr);
   EXPECT_EQ(plain->getState() & DCSF_UNREACHABLE, 0u);
}

TEST_F(StatusPollTest, OnlyAScheduledPollDeletesANodeUnreachableForLongerThanThePeriod)
{
   ASSERT_TRUE(ConfigWriteInt(L"Objects.DeleteUnreachableNodesPeriod", 2, true));
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2, 0);
   s_testNow = 1800000000;
   SetNodesClock(TestClock);
   auto node = Insert(std::make_shared<TestNode>(L"gone", Address(L"192.0.2.40"), 0));
   ScheduledStatusPoll(*node);
   ASSERT_EQ(node->getDownSince(), s_testNow);

   s_testNow += 2 * 86400;
   ScheduledStatusPoll(*node);
   s_testNow += 1;
   ForcedStatusPoll(*node, nullptr);
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2, 0);
   EXPECT_FALSE(node->isDeleteInitiated()) << "a poll within the period or a forced one deleted the node";

   ScheduledStatusPoll(*node);
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
   EXPECT_TRUE(node->isDeleteInitiated());
   ConfigWriteInt(L"Objects.DeleteUnreachableNodesPeriod", 0, true);
}
