// Manual active discovery and interactive range scans on sessions without a
// socket, against real peers: a network namespace whose far end runs
// snmpd, the test agent on the namespace link's host end (found by the
// scan) or on the loopback (the zone's proxy), and a silent subnet. A scan
// streams every answer per address, creates no node and ends with its
// end-of-sequence message; bad ranges are refused before any scan.
#include "object-request-fixture.h"

#include "held-discovered-addresses.h"
#include "network-namespace.h"
#include "wait-until.h"

#include <ovcore-classes-zone.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-topology-discovery-queue.h>
#include <ovcore-nodes-range-scan.h>

#include <ovsrv-agent-errors.h>

#include <algorithm>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t DISCOVERY_RANGE_BASE = 0x10000000;
constexpr uint32_t SCAN_ELEMENT_BASE = 0x7f000000;
constexpr uint32_t PORT_BASE = 0x10000000;
constexpr uint32_t PROBE_FAILURE_BASE = 0x38000000;
// A community that only reaches snmpd intact when the proxy command escapes it.
const wchar_t *const QUOTED_COMMUNITY = L"sc\"an";

void SetRange(OVCPMessage &msg, uint32_t base, const InetAddress &first, const InetAddress &last, int32_t zone = 0)
{
   msg.setField(base, static_cast<int16_t>(INET_ADDRESS_LIST_RANGE));
   msg.setField(base + 1, first);
   msg.setField(base + 2, last);
   msg.setField(base + 3, zone);
}

void SetRange(OVCPMessage &msg, uint32_t base, const wchar_t *first, const wchar_t *last, int32_t zone = 0)
{
   SetRange(msg, base, Address(first), Address(last), zone);
}

void SetSubnet(OVCPMessage &msg, uint32_t base, const wchar_t *address, int16_t bits, int32_t zone = 0)
{
   msg.setField(base, static_cast<int16_t>(INET_ADDRESS_LIST_SUBNET));
   msg.setField(base + 1, Address(address));
   msg.setField(base + 2, bits);
   msg.setField(base + 3, zone);
}

// The results streamed for one address, in order.
std::vector<std::shared_ptr<OVCPMessage>> ResultsFor(const std::vector<std::shared_ptr<OVCPMessage>> &sent, const InetAddress &address)
{
   std::vector<std::shared_ptr<OVCPMessage>> results;
   for (const auto &msg : sent)
      if ((msg->getCode() == CMD_NETWORK_SCAN_RESULT) && !msg->isEndOfSequence() && msg->getFieldAsInetAddress(VID_IP_ADDRESS).equals(address))
         results.push_back(msg);
   return results;
}

class DiscoveryRequestTest : public ObjectRequestTest
{
 protected:
   ThreadPool *discoveryPool = nullptr;

   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      discoveryPool = ThreadPoolCreate(L"DISCOVERY", 1, 8);
      ClearTables({L"snmp_communities", L"well_known_ports"});
   }
   void TearDown() override
   {
      ThreadPoolDestroy(discoveryPool);
      SetDiscoveryStage1Job(nullptr);
      DropHeldRecords();
      ClearDiscoveryQueues();
      ClearTables({L"snmp_communities", L"well_known_ports"});
      LoadWellKnownPorts();
      ObjectRequestTest::TearDown();
   }

   // Every message the scan request sent, in order.
   std::vector<std::shared_ptr<OVCPMessage>> scan(RecordingClientSession &s, const std::function<void(OVCPMessage &)> &fill)
   {
      s.clearSent();
      auto msg = new OVCPMessage(CMD_SCAN_NETWORK_RANGE, 9);
      fill(*msg);
      s.dispatch(msg);
      return s.sent();
   }

   void addCommunity(int id, const wchar_t *community)
   {
      wchar_t sql[256];
      swprintf(sql, 256, L"INSERT INTO snmp_communities (zone,id,community) VALUES (-1,%d,'%ls')", id, community);
      ExecuteSQL(sql);
   }
   // The zone's agents answer on this port alone.
   void setAgentPort(uint16_t port, int32_t zone = 0)
   {
      wchar_t sql[256];
      swprintf(sql, 256, L"INSERT INTO well_known_ports (tag,zone,id,port) VALUES ('agent',%d,1,%u)", zone, static_cast<unsigned>(port));
      ExecuteSQL(sql);
      LoadWellKnownPorts();
   }
};

// A TCP port that accepts connections and says nothing.
class PlainListener
{
 public:
   PlainListener(const InetAddress &address, uint16_t port)
   {
      m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      SockAddrBuffer sa;
      int on = 1;
      setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
      if ((bind(m_socket, address.fillSockAddr(&sa, port), sizeof(sa.sa4)) != 0) || (listen(m_socket, 16) != 0))
         return;
      socklen_t length = sizeof(sa.sa4);
      getsockname(m_socket, reinterpret_cast<sockaddr *>(&sa.sa4), &length);
      m_port = ntohs(sa.sa4.sin_port);
   }
   ~PlainListener() { close(m_socket); }
   PlainListener(const PlainListener &) = delete;
   PlainListener &operator=(const PlainListener &) = delete;
   // 0 when it does not listen.
   uint16_t port() const { return m_port; }

 private:
   int m_socket;
   uint16_t m_port = 0;
};

// The namespace peer: snmpd on the far end, the test agent on the host end.
class ScanPeers
{
 public:
   NetworkNamespace link{"ovrange", PeerNetwork()};
   std::unique_ptr<SnmpdPeer> snmpd;
   TestAgent hostAgent;

   // Empty when both peers run, else why not.
   std::string start()
   {
      if (!link.unavailable().empty())
         return link.unavailable();
      snmpd = std::make_unique<SnmpdPeer>(link, std::vector<std::string>{"sc\"an", "public"});
      if (!snmpd->running())
         return "snmpd does not start in the namespace";
      hostAgent.config().listenAddress = link.hostEnd().getAddressV4();
      if (!hostAgent.start())
         return "the test agent cannot listen on the namespace link";
      return std::string();
   }
};
} // namespace

TEST_F(DiscoveryRequestTest, ManualDiscoveryIsQueuedOnlyForItsRight)
{
   ScanPeers peers;
   ASSERT_EQ(peers.start(), "");
   SilentSubnet silent;
   ASSERT_TRUE(silent.unavailable().empty()) << silent.unavailable();
   SetDiscoveryStage1Job(HoldRecord);
   ConfigWriteInt(L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing", 0, true);
   auto plain = userSession(0);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   InetAddress silentFirst = silent.silentAddress(0), silentLast = silent.silentAddress(3);
   InetAddress peerNetwork(PeerNetwork());
   auto ranges = [&](OVCPMessage &m)
   {
      m.setField(VID_NUM_RECORDS, static_cast<uint32_t>(2));
      SetRange(m, DISCOVERY_RANGE_BASE, silentFirst, silentLast);
      m.setField(DISCOVERY_RANGE_BASE + 10, static_cast<int16_t>(INET_ADDRESS_LIST_SUBNET));
      m.setField(DISCOVERY_RANGE_BASE + 11, peerNetwork);
      m.setField(DISCOVERY_RANGE_BASE + 12, static_cast<int16_t>(30));
      m.setField(DISCOVERY_RANGE_BASE + 13, 0);
   };

   EXPECT_EQ(result(*plain, CMD_START_ACTIVE_DISCOVERY, ranges), RCC_ACCESS_DENIED);
   ASSERT_EQ(plain->audit().size(), 1u);
   EXPECT_FALSE(plain->audit()[0].success);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied on manual active discovery");

   EXPECT_EQ(result(*discoverer, CMD_START_ACTIVE_DISCOVERY, [](OVCPMessage &m) { m.setField(VID_NUM_RECORDS, 0); }), RCC_SUCCESS);
   EXPECT_TRUE(discoverer->audit().empty()) << "no ranges start nothing and write nothing";

   EXPECT_EQ(result(*discoverer, CMD_START_ACTIVE_DISCOVERY, ranges), RCC_SUCCESS);
   ASSERT_EQ(discoverer->audit().size(), 1u);
   std::wstring expectedRanges = std::wstring(silentFirst.toString().cstr()) + L"-" + silentLast.toString().cstr() + L"@0, " +
                                 peerNetwork.toString().cstr() + L"/30@0";
   EXPECT_EQ(discoverer->audit()[0].text, L"Manual active discovery started for ranges: " + expectedRanges);
   std::vector<std::wstring> expected{std::wstring(peers.link.hostEnd().toString().cstr()) + L"@0",
                                      std::wstring(peers.link.farEnd().toString().cstr()) + L"@0"};
   ASSERT_TRUE(WaitUntil([&] { return HeldAddresses().size() >= 2; }, 20000));
   std::vector<std::wstring> held = HeldAddresses();
   // As text both ways: 198.18.255.10 sorts before 198.18.255.9.
   std::sort(held.begin(), held.end());
   std::sort(expected.begin(), expected.end());
   EXPECT_EQ(held, expected) << "the peer's two hosts answer ICMP; the silent range and the /30's own addresses give nothing";

   auto overcounted = [&](OVCPMessage &m)
   {
      m.setField(VID_NUM_RECORDS, static_cast<uint32_t>(0x7FFFFFFF));
      SetRange(m, DISCOVERY_RANGE_BASE, silentFirst, silentFirst);
   };
   EXPECT_EQ(result(*discoverer, CMD_START_ACTIVE_DISCOVERY, overcounted), RCC_SUCCESS);
   EXPECT_EQ(discoverer->audit().back().text,
             L"Manual active discovery started for ranges: " + std::wstring(silentFirst.toString().cstr()) + L"-" + silentFirst.toString().cstr() + L"@0")
       << "a count beyond the ranges sent reads only those sent";
   ConfigDelete(L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing");
}

// From the server: each protocol is streamed per address as it answers,
// the agent is confirmed in phase 2, SNMP ends on the version that answered
// last, and no node comes of it.
TEST_F(DiscoveryRequestTest, ADirectScanStreamsEachProtocolPerAddressAndCreatesNoNode)
{
   ScanPeers peers;
   ASSERT_EQ(peers.start(), "");
   addCommunity(1, L"public");
   setAgentPort(peers.hostAgent.port());
   auto known = Insert(std::make_shared<Node>(L"known-host", peers.link.hostEnd(), 0));
   uint32_t nodesBefore = static_cast<uint32_t>(g_idxNodeById.size());
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   InetAddress network(PeerNetwork());
   InetAddress broadcast(PeerNetwork() + 3);
   uint16_t closedPort = 1; // tcpmux: nothing listens on it
   auto sent = scan(*discoverer,
                    [&](OVCPMessage &m)
                    {
                       SetRange(m, SCAN_ELEMENT_BASE, network, broadcast);
                       m.setField(VID_FLAGS, static_cast<uint32_t>(ISF_AGENT | ISF_SNMP));
                       m.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(1));
                       m.setField(PORT_BASE, static_cast<uint32_t>(closedPort));
                    });
   ASSERT_GE(sent.size(), 2u);
   const OVCPMessage &reply = *sent.back();
   EXPECT_EQ(reply.getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_RECORDS), 2u) << "the host end and the far end answer";
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_ELEMENTS), 4u);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_PROBE_FAILURES), 0u);
   EXPECT_TRUE(sent[sent.size() - 2]->isEndOfSequence());
   for (const auto &msg : sent)
      EXPECT_EQ(msg->getId(), 9u);

   auto host = ResultsFor(sent, peers.link.hostEnd());
   ASSERT_EQ(host.size(), 3u) << "ICMP, the agent port's TCP answer, the agent itself";
   EXPECT_EQ(host[0]->getFieldAsUInt32(VID_FLAGS), static_cast<uint32_t>(ISP_ICMP));
   EXPECT_EQ(host[1]->getFieldAsUInt32(VID_FLAGS), static_cast<uint32_t>(ISP_ICMP | ISP_TCP));
   EXPECT_FALSE(host[1]->isFieldExist(VID_AGENT_PORT)) << "an open port alone is no agent";
   const OVCPMessage &agentAnswer = *host[2];
   EXPECT_EQ(agentAnswer.getFieldAsUInt32(VID_FLAGS), static_cast<uint32_t>(ISP_ICMP | ISP_TCP | ISP_AGENT));
   EXPECT_EQ(agentAnswer.getFieldAsUInt16(VID_AGENT_PORT), peers.hostAgent.port());
   EXPECT_EQ(agentAnswer.getFieldAsUInt32(VID_NODE_ID), known->getId());
   ASSERT_EQ(agentAnswer.getFieldAsUInt32(VID_NUM_ELEMENTS), 1u) << "the closed port is not listed";
   EXPECT_EQ(agentAnswer.getFieldAsUInt16(PORT_BASE), peers.hostAgent.port());
   EXPECT_FALSE(agentAnswer.isFieldExist(VID_SNMP_VERSION));

   auto far = ResultsFor(sent, peers.link.farEnd());
   ASSERT_EQ(far.size(), 4u) << "ICMP, then SNMP v1, v2c and v3";
   std::vector<int> versions;
   for (size_t i = 1; i < far.size(); i++)
      versions.push_back(far[i]->getFieldAsInt16(VID_SNMP_VERSION));
   EXPECT_EQ(versions, (std::vector<int>{0, 1, 3}));
   EXPECT_EQ(far.back()->getFieldAsUInt32(VID_FLAGS), static_cast<uint32_t>(ISP_ICMP | ISP_SNMP));
   EXPECT_FALSE(far.back()->isFieldExist(VID_NODE_ID));
   EXPECT_FALSE(far.back()->isFieldExist(VID_NUM_ELEMENTS));

   EXPECT_TRUE(ResultsFor(sent, network).empty());
   EXPECT_TRUE(ResultsFor(sent, broadcast).empty());
   EXPECT_EQ(g_idxNodeById.size(), nodesBefore) << "a scan creates no node";
   EXPECT_EQ(FindNodeByIP(0, peers.link.farEnd()), nullptr);
}

// Through the zone's proxy (the test agent on the loopback, which runs the
// probes itself): the answers come back per address, a community with a
// double quote reaches snmpd intact, and failing commands are reported once
// per probe.
TEST_F(DiscoveryRequestTest, AProxyScanReportsWhatTheProxySawAndEachFailingProbeOnce)
{
   ScanPeers peers;
   ASSERT_EQ(peers.start(), "");
   addCommunity(1, QUOTED_COMMUNITY);
   addCommunity(2, L"no-such-community");
   std::shared_ptr<Node> proxy = agentNode();
   auto zone = Insert(std::make_shared<Zone>(7, L"scan-zone"));
   zone->addProxy(*proxy);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   setAgentPort(peers.hostAgent.port(), 7);
   auto range = [&](OVCPMessage &m)
   {
      SetRange(m, SCAN_ELEMENT_BASE, peers.link.hostEnd(), peers.link.farEnd(), 7);
      m.setField(VID_FLAGS, static_cast<uint32_t>(ISF_SNMP | ISF_AGENT));
   };

   auto sent = scan(*discoverer, range);
   ASSERT_GE(sent.size(), 2u);
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_NUM_RECORDS), 2u);
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_NUM_PROBE_FAILURES), 0u);
   auto host = ResultsFor(sent, peers.link.hostEnd());
   ASSERT_EQ(host.size(), 3u) << "ICMP, the agent port, then the agent reached through the proxy";
   EXPECT_EQ(host[2]->getFieldAsUInt32(VID_FLAGS), static_cast<uint32_t>(ISP_ICMP | ISP_TCP | ISP_AGENT));
   EXPECT_EQ(host[2]->getFieldAsUInt16(VID_AGENT_PORT), peers.hostAgent.port());
   auto far = ResultsFor(sent, peers.link.farEnd());
   ASSERT_EQ(far.size(), 4u) << "ICMP, then v1 and v2c in the quoted community, then v3";
   EXPECT_EQ(far[1]->getFieldAsInt16(VID_SNMP_VERSION), 0);
   EXPECT_EQ(far[2]->getFieldAsInt16(VID_SNMP_VERSION), 1);
   EXPECT_EQ(far[3]->getFieldAsInt16(VID_SNMP_VERSION), 3);

   agent.config().options["scan.fail.SNMP"] = "yes";
   agent.config().options["scan.fail.ICMP"] = "yes";
   sent = scan(*discoverer, range);
   const OVCPMessage &reply = *sent.back();
   EXPECT_EQ(reply.getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "failing probes do not fail the scan";
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_RECORDS), 1u) << "the agent port still answers the TCP command";
   ASSERT_EQ(reply.getFieldAsUInt32(VID_NUM_PROBE_FAILURES), 2u) << "five SNMP commands failed, reported once";
   EXPECT_EQ(reply.getFieldAsUInt32(PROBE_FAILURE_BASE), static_cast<uint32_t>(ISP_ICMP));
   EXPECT_EQ(reply.getFieldAsUInt32(PROBE_FAILURE_BASE + 1), AgentErrorToRCC(ERR_INTERNAL_ERROR));
   EXPECT_EQ(reply.getFieldAsUInt32(PROBE_FAILURE_BASE + 2), static_cast<uint32_t>(ISP_SNMP));
}

// Phase 2 confirms what an open port only suggests: an agent counts also
// when it asks for a secret the scan does not offer, while a port that
// accepts connections but does not speak the agent's protocol stays plain
// TCP. Each address gets both checks; Modbus is confirmed by the
// transport's connection check, which any listener on 502 passes.
TEST_F(DiscoveryRequestTest, OnlyWhatAnswersItsProtocolCountsAsAnAgentOrModbusDevice)
{
   NetworkNamespace link("ovrverify", PeerNetwork());
   ASSERT_TRUE(link.unavailable().empty()) << link.unavailable();
   PlainListener modbusPort(link.hostEnd(), 502);
   ASSERT_NE(modbusPort.port(), 0);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   const struct
   {
      const char *what;
      bool agent;
      const char *secret;
   } cases[] = {
       {"an agent that needs no secret", true, ""},
       {"an agent that asks for a secret", true, "agent-secret"},
       {"a listener that says nothing", false, nullptr},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      TestAgent hostAgent;
      std::unique_ptr<PlainListener> plain;
      uint16_t port;
      if (c.agent)
      {
         hostAgent.config().listenAddress = link.hostEnd().getAddressV4();
         hostAgent.config().secret = c.secret;
         ASSERT_TRUE(hostAgent.start());
         port = hostAgent.port();
      }
      else
      {
         plain = std::make_unique<PlainListener>(link.hostEnd(), 0);
         port = plain->port();
      }
      ClearTables({L"well_known_ports"});
      setAgentPort(port);

      auto sent = scan(*discoverer,
                       [&](OVCPMessage &m)
                       {
                          SetRange(m, SCAN_ELEMENT_BASE, link.hostEnd(), link.hostEnd());
                          m.setField(VID_FLAGS, static_cast<uint32_t>(ISF_AGENT | ISF_MODBUS));
                       });
      EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_NUM_RECORDS), 1u) << "a range of one address";
      uint32_t protocols = 0;
      uint32_t mostPorts = 0;
      for (const auto &result : ResultsFor(sent, link.hostEnd()))
      {
         protocols |= result->getFieldAsUInt32(VID_FLAGS);
         mostPorts = std::max(mostPorts, result->getFieldAsUInt32(VID_NUM_ELEMENTS));
      }
      EXPECT_EQ(protocols, static_cast<uint32_t>(ISP_ICMP | ISP_TCP | ISP_MODBUS | (c.agent ? ISP_AGENT : 0)));
      EXPECT_EQ(mostPorts, 2u) << "the agent port and 502";
   }
}

TEST_F(DiscoveryRequestTest, AScanThatCannotRunStillEndsItsSequenceAndAnswersTheError)
{
   SilentSubnet silent;
   ASSERT_TRUE(silent.unavailable().empty()) << silent.unavailable();
   auto agentless = Insert(std::make_shared<Node>(L"agentless-proxy", InetAddress::LOOPBACK, 0));
   auto zone = Insert(std::make_shared<Zone>(8, L"unreachable-proxy"));
   zone->addProxy(*agentless);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   struct Case
   {
      const char *what;
      int32_t zone;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"a silent range finds nothing", 0, RCC_SUCCESS},
       {"a proxy without an agent cannot scan", 8, RCC_PROXY_AGENT_CONNECT_FAILED},
   };
   for (const Case &c : cases)
   {
      auto sent = scan(*discoverer, [&](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, silent.silentAddress(0), silent.silentAddress(3), c.zone); });
      ASSERT_EQ(sent.size(), 2u) << c.what;
      EXPECT_EQ(sent[0]->getCode(), CMD_NETWORK_SCAN_RESULT) << c.what;
      EXPECT_TRUE(sent[0]->isEndOfSequence()) << c.what;
      EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      EXPECT_EQ(sent[1]->isFieldExist(VID_NUM_RECORDS), c.rcc == RCC_SUCCESS) << c.what << ": an error reply carries the code only";
   }
}

TEST_F(DiscoveryRequestTest, BadRangesAreRefusedBeforeAnyScanOrAudit)
{
   auto plain = userSession(0);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
      const wchar_t *errorText;
   };
   const Case cases[] = {
       {"no right", plain.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.0.0.1", L"10.0.0.2"); }, RCC_ACCESS_DENIED,
        nullptr},
       {"an unknown zone", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.0.0.1", L"10.0.0.2", 77); },
        RCC_INVALID_ZONE_ID, nullptr},
       {"an IPv6 range", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"fe80::1", L"fe80::9"); },
        RCC_INVALID_IP_ADDRESS, L"Only IPv4 ranges are supported"},
       {"an IPv6 subnet", discoverer.get(), [](OVCPMessage &m) { SetSubnet(m, SCAN_ELEMENT_BASE, L"fe80::", 120); }, RCC_INVALID_IP_ADDRESS,
        L"Only IPv4 ranges are supported"},
       {"no end address", discoverer.get(),
        [](OVCPMessage &m)
        {
           m.setField(SCAN_ELEMENT_BASE, static_cast<int16_t>(INET_ADDRESS_LIST_RANGE));
           m.setField(SCAN_ELEMENT_BASE + 1, Address(L"10.0.0.1"));
        },
        RCC_INVALID_IP_ADDRESS, L"Only IPv4 ranges are supported"},
       {"a start at 0.0.0.0", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"0.0.0.0", L"0.0.0.9"); },
        RCC_INVALID_ARGUMENT, L"Invalid address range"},
       {"an end at 255.255.255.255", discoverer.get(),
        [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"255.255.255.250", L"255.255.255.255"); }, RCC_INVALID_ARGUMENT,
        L"Invalid address range"},
       {"a start above the end", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.0.0.9", L"10.0.0.1"); },
        RCC_INVALID_ARGUMENT, L"Invalid address range"},
       {"65,537 addresses", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.0.0.0", L"10.1.0.0"); },
        RCC_INVALID_ARGUMENT, L"Range size 65537 exceeds maximum of 65536 addresses"},
   };
   for (const Case &c : cases)
   {
      auto sent = scan(*c.s, c.fill);
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0]->getCode(), CMD_REQUEST_COMPLETED) << c.what;
      EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      if (c.errorText != nullptr)
      {
         EXPECT_EQ(FieldText(*sent[0], VID_ERROR_TEXT), c.errorText) << c.what;
      }
   }
   EXPECT_EQ(plain->audit().size(), 1u);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied on network range scan");
   EXPECT_TRUE(discoverer->audit().empty());

   // A client already gone: the range is accepted and nothing is probed.
   discoverer->setFlag(CS_FLAG_CONNECTION_BROKEN);
   auto largest = scan(*discoverer, [](OVCPMessage &m) { SetSubnet(m, SCAN_ELEMENT_BASE, L"198.19.0.0", 16); });
   ASSERT_EQ(largest.size(), 2u);
   EXPECT_EQ(largest[1]->getFieldAsUInt32(VID_NUM_ELEMENTS), 65536u) << "65,536 addresses are allowed";
}

TEST_F(DiscoveryRequestTest, AScanStopsReportingHostsOnceItsClientIsGone)
{
   ScanPeers peers;
   ASSERT_EQ(peers.start(), "");
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   discoverer->setFlag(CS_FLAG_CONNECTION_BROKEN);

   auto sent = scan(*discoverer, [&](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, peers.link.hostEnd(), peers.link.farEnd()); });
   ASSERT_EQ(sent.size(), 2u) << "no host, then the end of the sequence and the reply";
   EXPECT_TRUE(sent[0]->isEndOfSequence());
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_NUM_RECORDS), 0u);
}
