// The interface status poll as its node's poll runs it, one table of polls
// in a row: states from the test agent (127.0.0.1), from the interface
// status snmpd of the SNMP tests (a table rewritten before each poll) and
// by ICMP, direct or through a proxy agent; the status after each poll,
// the events posted and a line the poller reported.
#include "lookup-tree.h"
#include "netobj-test-observers.h"
#include "network-namespace.h"
#include "snmp-peer.h"
#include "test-agent.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-kernel-ndd.h>
#include <ovcore-objects-status.h>
#include <ovcore-kernel-settings.h>

#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <jansson.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Runs one interface through a series of polls and compares its status, the posted events, the
// node's queue and the poller's text after each of them. A test describes the devices in one
// shared World: the test agent's metric handlers read it under a lock at each request, while the
// SNMP agent gets it through a table file. Show must therefore come before the poll or read-ahead
// that is to see the new state. The interface keeps its states from poll to poll, so an expected
// result depends on the polls before it in the same case.
constexpr uint32_t IF_INDEX = 101;
// The spanning tree rows of the SNMP table are indexed by this number, the other rows by IF_INDEX.
// The two differ so that a lookup with the wrong one finds nothing.
constexpr uint32_t BRIDGE_PORT = 7;

// What the devices answer in one poll: device values (ifAdminStatus and
// ifOperStatus numbering) for the agent's metrics and the SNMP table, the
// proxy's ping replies by address, and the port states. -1 leaves an
// object out; a reply starting with "!" is the agent error of that code.
struct World
{
   int admin = 1;
   int oper = 1;
   uint32_t highSpeedMbps = 10000;
   int stp = -1;
   bool stpSilent = false;
   int pae = -1;
   bool paeSilent = false;
   int backend = -1;
   std::map<std::wstring, std::wstring> pings;
};

std::mutex s_worldLock;
World s_world;

World CurrentWorld()
{
   // Returns a copy, so a handler works with one consistent state even if the test replaces the
   // world while the request is being answered.
   std::lock_guard<std::mutex> guard(s_worldLock);
   return s_world;
}

// "Net.Interface.AdminStatus(101)" and its relatives, as an agent reports
// them: the link is 1 while the interface is operationally up.
uint32_t InterfaceMetric(TestAgentSession &, const std::wstring &name, std::wstring *value)
{
   World world = CurrentWorld();
   std::wstring instance = L"(" + std::to_wstring(IF_INDEX) + L")";
   // Names must match in full, so a metric of another interface index is unknown. The speed is
   // multiplied in 64 bits because 10000 Mbps gives 10000000000, which does not fit in 32.
   if (name == L"Net.Interface.AdminStatus" + instance)
      *value = std::to_wstring(world.admin);
   else if (name == L"Net.Interface.Link" + instance)
      *value = (world.oper == 1) ? L"1" : L"0";
   else if (name == L"Net.Interface.Speed" + instance)
      *value = std::to_wstring(static_cast<uint64_t>(world.highSpeedMbps) * 1000000);
   else
      return ERR_UNKNOWN_METRIC;
   return ERR_SUCCESS;
}

uint32_t PingMetric(TestAgentSession &, const std::wstring &name, std::wstring *value)
{
   World world = CurrentWorld();
   std::wstring address = name.substr(wcslen(L"Icmp.Ping("), name.size() - wcslen(L"Icmp.Ping(") - 1);
   auto reply = world.pings.find(address);
   // An address the world doesn't list gives an agent error, not a timeout value. After a "!"
   // there must be digits, as std::stoul throws without them: "!404" returns error 404.
   if (reply == world.pings.end())
      return ERR_INTERNAL_ERROR;
   if (reply->second[0] == L'!')
      return static_cast<uint32_t>(std::stoul(reply->second.substr(1)));
   *value = reply->second;
   return ERR_SUCCESS;
}

// A metric family is registered with a handler for single values and one for lists. These families
// have no lists, so each list request is answered as unknown.
uint32_t NoList(TestAgentSession &, const std::wstring &, StringList *)
{
   return ERR_UNKNOWN_METRIC;
}

// As static objects these two stay registered for the whole program and not per test, which is why
// the handlers take their answers from the shared world.
TestAgentMetricFamilyRegistration s_interfaceMetrics(L"Net.Interface.", {InterfaceMetric, NoList});
TestAgentMetricFamilyRegistration s_pingMetrics(L"Icmp.Ping(", {PingMetric, NoList});

// Rewrites the status agent's table by renaming a new file over it.
void WriteSnmpTable(const World &world)
{
   std::string table = SnmpPeer::get().value("ORVANE_TEST_SNMP_STATUS_TABLE");
   // The new file lies next to the table, so the rename stays within one file system and replaces
   // the table in one step. A reader opens either the old table or the complete new one.
   std::string next = table + ".next";
   std::ofstream out(next);
   std::string index = std::to_string(IF_INDEX), port = std::to_string(BRIDGE_PORT);
   // Leaving a row out differs from giving it a value: without the rows for both states the poll
   // has nothing to read from SNMP and turns to ICMP. The speed row below is written in every
   // case.
   if (world.admin >= 0)
      out << ".1.3.6.1.2.1.2.2.1.7." << index << " integer " << world.admin << "\n";
   if (world.oper >= 0)
      out << ".1.3.6.1.2.1.2.2.1.8." << index << " integer " << world.oper << "\n";
   out << ".1.3.6.1.2.1.31.1.1.1.15." << index << " gauge " << world.highSpeedMbps << "\n";
   // Silence takes precedence over a value: with stpSilent set, stp is ignored. The same holds for
   // paeSilent and pae further down.
   if (world.stpSilent)
      out << ".1.3.6.1.2.1.17.2.15.1.3." << port << " silent 600\n";
   else if (world.stp >= 0)
      out << ".1.3.6.1.2.1.17.2.15.1.3." << port << " integer " << world.stp << "\n";
   if (world.paeSilent)
      out << ".1.0.8802.1.1.1.1.2.1.1.1." << index << " silent 600\n";
   else if (world.pae >= 0)
      out << ".1.0.8802.1.1.1.1.2.1.1.1." << index << " integer " << world.pae << "\n";
   if (world.backend >= 0)
      out << ".1.0.8802.1.1.1.1.2.1.1.2." << index << " integer " << world.backend << "\n";
   // The file has to be closed before the rename, or rows still in the stream's buffer could be
   // missing from the table the agent reads.
   out.close();
   ASSERT_EQ(rename(next.c_str(), table.c_str()), 0);
}

class TestNode : public Node
{
 public:
   using Node::Node;
   // Replaces the whole state word and does not add to it, so a case's nodeState is the complete
   // state of the node during its polls.
   void setStateBits(uint32_t bits) { m_state = bits; }
};

class PollerSession : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   // The texts are joined without a separator, so an expected message may span several calls, as
   // the one for the fallback to ICMP may do.
   void sendPollerMsg(uint32_t, const wchar_t *text) override { messages += text; }
   std::wstring messages;
};

// Selects the node's capabilities, whether there is a proxy node and whether a transport is passed
// to the poll. With either ping source the node has no capabilities, which leaves ICMP as the way
// to a status.
enum class Source
{
   AGENT,
   SNMP,
   PROXY_PING,
   DIRECT_PING
};

// One step of a case: what the devices show and what the poll must then have done. An empty events
// list is a check of its own, namely that the poll posts nothing. Parameters are compared only if
// some are listed, and paramsOf must then name an event of the same poll.
struct Poll
{
   World world;
   int status;
   std::vector<uint32_t> events; // every event the poll posted, in order
   // Parameters of the first event with that code; "<id>" stands for the
   // interface's object identifier.
   uint32_t paramsOf = 0;
   std::vector<std::pair<const wchar_t *, const wchar_t *>> parameters = {};
   // Searched for as a part of all the text reported, so it need not be a whole line.
   const wchar_t *message = nullptr; // a line the poller reported
};

struct Case
{
   const char *name;
   Source source;
   int requiredPolls;
   int expectedState;
   std::vector<Poll> polls;
   // An empty address asks for a local one that the test creates itself. The members from here on
   // have defaults, so most rows of the table can end after their polls.
   const wchar_t *address = L"10.40.0.1";
   uint32_t nodeState = 0;
   // The node's poll reads the interface's objects ahead before each poll.
   bool readAhead = false;
};

World Up()
{
   return World();
}
// Only the operational state goes down. The port is still enabled, so this is a fault or an
// expected down, unlike AdminDown, which gives STATUS_DISABLED.
World Down()
{
   World world;
   world.oper = 2;
   return world;
}
World AdminDown()
{
   World world;
   world.admin = 2;
   world.oper = 2;
   return world;
}
// Takes the link state as a world of its own so that the two can be combined, as in Ports(Down(),
// 2, 9, 4). A port state of -1 leaves its row out of the table.
World Ports(World world, int stp, int pae, int backend)
{
   world.stp = stp;
   world.pae = pae;
   world.backend = backend;
   return world;
}
World StpSilent(World world)
{
   world.stpSilent = true;
   return world;
}
World PaeSilent(World world)
{
   world.paeSilent = true;
   return world;
}
World Pings(std::map<std::wstring, std::wstring> pings)
{
   World world;
   world.pings = std::move(pings);
   return world;
}

// Status events, which go to the node's queue; all others go to the
// server's.
bool IsStatusEvent(uint32_t code)
{
   // The expected content of the node's queue is derived from this list. SYS_IF_EXPECTED_STATE_UP
   // and SYS_IF_EXPECTED_STATE_DOWN are not in it, though they look alike: they report a change of
   // the expected state and do not go to the node's queue.
   static const uint32_t codes[] = {SYS_IF_UP,      SYS_IF_DOWN,          SYS_IF_UNKNOWN,   SYS_IF_DISABLED,
                                    SYS_IF_TESTING, SYS_IF_UNEXPECTED_UP, SYS_IF_UNMANAGED, SYS_IF_EXPECTED_DOWN};
   return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

class InterfacePollTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // A write to a connection the other side has closed then returns an error instead of ending
      // the test program.
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(SnmpPeer::get().ready());
      ASSERT_TRUE(agent.start());
      SetServerFlag(AF_ENABLE_8021X_STATUS_POLL);
      // The poll count and the ping timeout are globals that other tests in the program share, so
      // they are saved here and put back in TearDown.
      savedPollCount = g_pollCountForStatusChange;
      savedPingTimeout = g_icmpPingTimeout;
      // Shortened so that the ping of an address nobody has ends quickly.
      g_icmpPingTimeout = 300;
   }
   void TearDown() override
   {
      g_pollCountForStatusChange = savedPollCount;
      g_icmpPingTimeout = savedPingTimeout;
      // The table test changes the SNMP defaults for silent agents. Resetting them here also
      // covers a test that an assertion ended in the middle of such a poll.
      SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
      SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
      ClearServerFlag(AF_ENABLE_8021X_STATUS_POLL);
      agent.stop();
      ResetObjectStore();
   }

   std::shared_ptr<TestNode> AgentNode(const wchar_t *name, uint64_t capabilities)
   {
      // Every node made here has the loopback address and the test agent's port, the switch and
      // the proxy alike. What sets them apart is the capabilities, which decide how a node is
      // polled.
      auto node = Insert(std::make_shared<TestNode>(name, Address(L"127.0.0.1"), 0));
      node->setAgentPort(agent.port());
      node->setCapabilities(capabilities);
      node->setDriver(FindDriverByName(nullptr));
      return node;
   }

   // A port of the node on the address, with the expected state.
   std::shared_ptr<Interface> Port(const std::shared_ptr<Node> &node, const wchar_t *address, int expectedState)
   {
      InetAddressList addresses;
      addresses.add(Address(address, 24));
      auto iface = Insert(std::make_shared<Interface>(L"port-7", L"port-7", nullptr, IF_INDEX, addresses, 6, 0));
      // The link to the node comes before the expected state is set and before any poll, since
      // events are posted with the node as source.
      EXPECT_TRUE(NetObj::linkObjects(node, iface));
      // The port number is given both as part of the physical location and as the bridge port; it
      // is also the index under which the table file holds the spanning tree state.
      iface->setPhysicalPort(InterfacePhysicalLocation{0, 1, 0, BRIDGE_PORT});
      iface->setBridgePortNumber(BRIDGE_PORT);
      // Goes through the change request that a client would use. An expected state that the
      // interface refuses fails at the check below and not as an unexplained poll result.
      json_t *expected = json_pack("{s:i}", "expectedState", expectedState);
      EXPECT_EQ(iface->modifyFromJSON(expected, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(expected);
      return iface;
   }

   static std::unique_ptr<SNMP_UDPTransport> StatusAgent()
   {
      return SnmpPeer::get().community(SNMP_VERSION_2C, "public",
                                       static_cast<uint16_t>(std::stoi(SnmpPeer::get().value("ORVANE_TEST_SNMP_STATUS_PORT"))));
   }

   // A bridge port with 802.1x of a switch polled over the status agent, a
   // status change taking one poll.
   std::tuple<std::shared_ptr<TestNode>, std::shared_ptr<Interface>, std::unique_ptr<SNMP_UDPTransport>> SwitchPort()
   {
      g_pollCountForStatusChange = 1;
      std::shared_ptr<TestNode> node = AgentNode(L"switch", NC_IS_SNMP | NC_IS_BRIDGE | NC_IS_8021X);
      std::shared_ptr<Interface> iface = Port(node, L"10.40.0.1", IF_EXPECTED_STATE_UP);
      return {node, iface, StatusAgent()};
   }

   // The world the devices show from now on.
   static void Show(const World &world, bool snmp)
   {
      {
         // The lock covers the copy only and is released before the file is written, so the
         // agent's handlers are not kept waiting for the disk.
         std::lock_guard<std::mutex> guard(s_worldLock);
         s_world = world;
      }
      // Without snmp the table file keeps its old content, which is harmless only where no
      // transport is passed to the poll.
      if (snmp)
         WriteSnmpTable(world);
   }

   TestAgent agent;
   EventRecorder recorder;
   // These initial values matter when SetUp stops at an assertion before saving the globals:
   // TearDown still runs and writes them back.
   int savedPollCount = 1;
   uint32_t savedPingTimeout = 1500;
};

std::vector<uint32_t> Codes(const std::vector<PostedEvent> &events)
{
   std::vector<uint32_t> codes;
   for (const PostedEvent &event : events)
      codes.push_back(event.code);
   return codes;
}

std::wstring Parameter(const PostedEvent &event, const wchar_t *name)
{
   // The first parameter with the name counts. A missing one gives a marker text, so that it
   // cannot pass for a parameter that is present but empty.
   for (size_t i = 0; i < event.parameterNames.size(); i++)
      if (wcscmp(event.parameterNames[i].cstr(), name) == 0)
         return event.parameterValues[i].cstr();
   return L"<absent>";
}
// The fixture proper stays without a parameter so that the single tests at the end can use it too.
class InterfaceStatusPoll : public InterfacePollTest, public testing::WithParamInterface<Case>
{
};
} // namespace

TEST_P(InterfaceStatusPoll, FollowsTheDeviceStates)
{
   const Case &c = GetParam();
   g_pollCountForStatusChange = c.requiredPolls;
   uint64_t capabilities = (c.source == Source::AGENT)  ? NC_IS_NATIVE_AGENT
                           : (c.source == Source::SNMP) ? (NC_IS_SNMP | NC_IS_BRIDGE | NC_IS_8021X)
                                                        : 0;
   std::shared_ptr<TestNode> node = AgentNode(L"switch", capabilities);
   node->setStateBits(c.nodeState);
   // The proxy is a second node on the same test agent, which answers its Icmp.Ping metric from
   // the world's pings. An id of 0 means that there is no proxy and the server pings by itself.
   uint32_t proxyId = (c.source == Source::PROXY_PING) ? AgentNode(L"proxy", NC_IS_NATIVE_AGENT)->getId() : 0;
   std::wstring address = c.address;
   // The local address pinged is this host's end of a veth pair of the
   // test's own.
   std::unique_ptr<NetworkNamespace> own;
   if (c.source == Source::DIRECT_PING && address.empty())
   {
      own = std::make_unique<NetworkNamespace>("ovisp", PeerNetwork());
      // Where the host does not allow a network namespace, the case is skipped with the reason,
      // since the address to ping would not exist.
      if (!own->unavailable().empty())
         GTEST_SKIP() << own->unavailable();
      address = own->hostEnd().toString().cstr();
   }
   std::shared_ptr<Interface> iface = Port(node, address.c_str(), c.expectedState);
   std::unique_ptr<SNMP_UDPTransport> transport;
   if (c.source == Source::SNMP)
      transport = StatusAgent();

   for (size_t i = 0; i < c.polls.size(); i++)
   {
      const Poll &poll = c.polls[i];
      SCOPED_TRACE("poll " + std::to_string(i + 1));
      Show(poll.world, c.source == Source::SNMP);
      // A silent agent is given up on quickly, and answered late after.
      bool silent = poll.world.stpSilent || poll.world.paeSilent;
      SnmpSetDefaultTimeout(silent ? 200 : SNMP_DEFAULT_TIMEOUT);
      SnmpSetDefaultRetryCount(silent ? 0 : SNMP_DEFAULT_RETRY_COUNT);
      // The recorder collects over the whole test, so the events of one poll are those behind this
      // position.
      size_t eventsBefore = recorder.events().size();
      // A new queue for each poll, so what it holds at the end was posted by this poll alone.
      ObjectQueue<Event> nodeQueue(16, Ownership::True);
      PollerSession session;

      // Runs after Show and before the poll, so that it fetches this poll's answers and not those
      // of the one before.
      if (c.readAhead)
         node->readInterfaceStatesAhead(transport.get(), {iface}, false);
      iface->statusPoll(&session, 1, &nodeQueue, nullptr, transport.get(), proxyId, c.source == Source::AGENT);

      EXPECT_EQ(iface->getStatus(), poll.status) << std::string(session.messages.begin(), session.messages.end());
      std::vector<PostedEvent> events = recorder.events();
      events.erase(events.begin(), events.begin() + eventsBefore);
      EXPECT_EQ(Codes(events), poll.events);
      // Finds the first event with the wanted code. When paramsOf is 0 nothing is expected to
      // match, which does no harm because the parameter list is then empty.
      auto described = std::find_if(events.begin(), events.end(), [&](const PostedEvent &e) { return e.code == poll.paramsOf; });
      for (const auto &[name, value] : poll.parameters)
      {
         // Stops the test here if the event was not posted, because the end iterator must not be
         // dereferenced below.
         ASSERT_NE(described, events.end());
         std::wstring expectedValue = (wcscmp(value, L"<id>") == 0) ? std::to_wstring(iface->getId()) : value;
         EXPECT_EQ(Parameter(*described, name), expectedValue) << std::wstring(name);
      }
      std::vector<uint32_t> queued;
      // The loop empties the queue. An event taken out belongs to the caller, which therefore
      // deletes it.
      while (Event *event = nodeQueue.get())
      {
         queued.push_back(event->getCode());
         EXPECT_EQ(event->getSourceId(), node->getId());
         delete event;
      }
      std::vector<uint32_t> statusEvents;
      // Derived from the one list of expected events, keeping their order: {SYS_IF_UP,
      // SYS_IF_SPEED_CHANGED} leaves {SYS_IF_UP} for the node's queue.
      std::copy_if(poll.events.begin(), poll.events.end(), std::back_inserter(statusEvents), IsStatusEvent);
      EXPECT_EQ(queued, statusEvents);
      if (poll.message != nullptr)
         EXPECT_NE(session.messages.find(poll.message), std::wstring::npos)
             << std::string(session.messages.begin(), session.messages.end());
   }
   // Puts the default table back, so that the next test does not start from the last state of this
   // case.
   if (c.source == Source::SNMP)
      WriteSnmpTable(World());
}

// Leaves out both state rows while the speed row stays, so the agent answers but has no status for
// the interface.
World Unread()
{
   World world;
   world.admin = -1;
   world.oper = -1;
   return world;
}

// The polls of a case must keep their order. In the first case three polls are required: two Up
// polls leave STATUS_UNKNOWN and the third gives STATUS_NORMAL with SYS_IF_UP; then Down is
// reported for one poll, for two, and becomes STATUS_CRITICAL on the third. The speed event
// doesn't wait for this count and comes with the first Up poll. After a silent poll the same
// states return without an event, which shows that the earlier ones were kept and not reset to
// unknown.
static const Case CASES[] = {
    {"agent UP then DOWN only after three polls",
     Source::AGENT,
     3,
     IF_EXPECTED_STATE_UP,
     {{.world = Up(),
       .status = STATUS_UNKNOWN,
       .events = {SYS_IF_SPEED_CHANGED},
       .message = L"Interface is NORMAL for 1 poll (3 polls required for status change)"},
      {.world = Up(), .status = STATUS_UNKNOWN, .events = {}},
      {.world = Up(),
       .status = STATUS_NORMAL,
       .events = {SYS_IF_UP},
       .paramsOf = SYS_IF_UP,
       .parameters = {{L"interfaceSpeed", L"10000000000"},
                      {L"interfaceSpeedText", L"10 Gbps"},
                      {L"interfaceIndex", L"101"},
                      {L"interfaceIpAddress", L"10.40.0.1"}}},
      {.world = Down(),
       .status = STATUS_NORMAL,
       .events = {},
       .message = L"Interface is CRITICAL for 1 poll (3 polls required for status change)"},
      {.world = Down(), .status = STATUS_NORMAL, .events = {}, .message = L"Interface is CRITICAL for 2 polls"},
      {.world = Down(),
       .status = STATUS_CRITICAL,
       .events = {SYS_IF_DOWN},
       .paramsOf = SYS_IF_DOWN,
       .parameters = {{L"interfaceName", L"port-7"}, {L"interfaceSpeed", L"10000000000"}, {L"interfaceObjectId", L"<id>"}}}}},
    {"agent expected DOWN",
     Source::AGENT,
     1,
     IF_EXPECTED_STATE_DOWN,
     {{.world = Down(), .status = STATUS_NORMAL, .events = {SYS_IF_EXPECTED_DOWN}},
      {.world = Up(), .status = STATUS_CRITICAL, .events = {SYS_IF_UNEXPECTED_UP, SYS_IF_SPEED_CHANGED}}}},
    {"agent expected IGNORE shows at once and tells nobody",
     Source::AGENT,
     3,
     IF_EXPECTED_STATE_IGNORE,
     {{.world = Down(), .status = STATUS_NORMAL, .events = {}},
      {.world = AdminDown(), .status = STATUS_DISABLED, .events = {}},
      {.world = Up(), .status = STATUS_NORMAL, .events = {SYS_IF_SPEED_CHANGED}}}},
    {"agent expected AUTO takes UP",
     Source::AGENT,
     1,
     IF_EXPECTED_STATE_AUTO,
     {{.world = Up(), .status = STATUS_NORMAL, .events = {SYS_IF_EXPECTED_STATE_UP, SYS_IF_UP, SYS_IF_SPEED_CHANGED}},
      {.world = Down(), .status = STATUS_CRITICAL, .events = {SYS_IF_DOWN}}}},
    {"agent expected AUTO takes DOWN",
     Source::AGENT,
     1,
     IF_EXPECTED_STATE_AUTO,
     {{.world = Down(), .status = STATUS_NORMAL, .events = {SYS_IF_EXPECTED_STATE_DOWN, SYS_IF_EXPECTED_DOWN}}}},
    {"agent down with a network path problem is unknown",
     Source::AGENT,
     1,
     IF_EXPECTED_STATE_UP,
     {{.world = Up(), .status = STATUS_NORMAL, .events = {SYS_IF_UP, SYS_IF_SPEED_CHANGED}},
      {.world = Down(), .status = STATUS_UNKNOWN, .events = {SYS_IF_UNKNOWN}}},
     L"10.40.0.1",
     DCSF_NETWORK_PATH_PROBLEM},
    {"snmp spanning tree and 802.1x states",
     Source::SNMP,
     1,
     IF_EXPECTED_STATE_UP,
     {{.world = Ports(Up(), 5, 5, 6),
       .status = STATUS_NORMAL,
       .events = {SYS_IF_STP_STATE_CHANGED, SYS_8021X_PAE_STATE_CHANGED, SYS_8021X_BACKEND_STATE_CHANGED, SYS_IF_UP, SYS_IF_SPEED_CHANGED},
       .paramsOf = SYS_8021X_PAE_STATE_CHANGED,
       .parameters = {{L"newPaeStateText", L"AUTHENTICATED"}, {L"oldPaeStateText", L"UNKNOWN"}, {L"interfaceIndex", L"<id>"}}},
      {.world = Ports(Up(), 2, 5, 5),
       .status = STATUS_NORMAL,
       .events = {SYS_IF_STP_STATE_CHANGED, SYS_8021X_BACKEND_STATE_CHANGED, SYS_8021X_AUTH_TIMEOUT},
       .paramsOf = SYS_IF_STP_STATE_CHANGED,
       .parameters = {{L"oldStateText", L"FORWARDING"}, {L"newStateText", L"BLOCKING"}, {L"ifIndex", L"101"}},
       .message = L"Port Spanning Tree state changed to BLOCKING"},
      // Major, but the port's states are those of the last change that was
      // announced: no status event.
      {.world = Ports(Up(), 2, 9, 4),
       .status = STATUS_MAJOR,
       .events = {SYS_8021X_PAE_STATE_CHANGED, SYS_8021X_PAE_FORCE_UNAUTH, SYS_8021X_BACKEND_STATE_CHANGED, SYS_8021X_AUTH_FAILED},
       .paramsOf = SYS_8021X_BACKEND_STATE_CHANGED,
       .parameters = {{L"newBackendStateText", L"FAIL"}, {L"oldBackendStateText", L"TIMEOUT"}},
       .message = L"Port backend state changed to FAIL"},
      {.world = Ports(Down(), 2, 9, 4), .status = STATUS_CRITICAL, .events = {SYS_IF_DOWN}}}},
    {"snmp time-out during the spanning tree check keeps the state",
     Source::SNMP,
     1,
     IF_EXPECTED_STATE_UP,
     {{.world = Ports(Up(), 5, -1, -1), .status = STATUS_NORMAL, .events = {SYS_IF_STP_STATE_CHANGED, SYS_IF_UP, SYS_IF_SPEED_CHANGED}},
      {.world = StpSilent(Up()), .status = STATUS_NORMAL, .events = {}},
      {.world = Ports(Up(), 5, -1, -1), .status = STATUS_NORMAL, .events = {}},
      {.world = Ports(Up(), 3, -1, -1),
       .status = STATUS_NORMAL,
       .events = {SYS_IF_STP_STATE_CHANGED},
       .paramsOf = SYS_IF_STP_STATE_CHANGED,
       .parameters = {{L"oldStateText", L"FORWARDING"}, {L"newStateText", L"LISTENING"}}}}},
    {"snmp time-out during the 802.1x check keeps the states",
     Source::SNMP,
     1,
     IF_EXPECTED_STATE_UP,
     {{.world = Ports(Up(), -1, 5, 6),
       .status = STATUS_NORMAL,
       .events = {SYS_8021X_PAE_STATE_CHANGED, SYS_8021X_BACKEND_STATE_CHANGED, SYS_IF_UP, SYS_IF_SPEED_CHANGED}},
      {.world = PaeSilent(Up()), .status = STATUS_NORMAL, .events = {}},
      {.world = Ports(Up(), -1, 5, 6), .status = STATUS_NORMAL, .events = {}},
      {.world = Ports(Up(), -1, 5, 3),
       .status = STATUS_NORMAL,
       .events = {SYS_8021X_BACKEND_STATE_CHANGED},
       .paramsOf = SYS_8021X_BACKEND_STATE_CHANGED,
       .parameters = {{L"oldBackendStateText", L"IDLE"}, {L"newBackendStateText", L"SUCCESS"}}}}},
    {"snmp without the interface's row falls back to ICMP",
     Source::SNMP,
     1,
     IF_EXPECTED_STATE_UP,
     {{.world = Up(), .status = STATUS_NORMAL, .events = {SYS_IF_UP, SYS_IF_SPEED_CHANGED}},
      {.world = Unread(),
       .status = STATUS_CRITICAL,
       .events = {SYS_IF_DOWN},
       .message = L"Unable to retrieve interface status from SNMP agent\r\n      Starting ICMP ping"}}},
    {"proxy ping: 9999 answers, 10000 does not, 12ms is no answer",
     Source::PROXY_PING,
     1,
     IF_EXPECTED_STATE_UP,
     {{.world = Pings({{L"10.40.0.1", L"9999"}}), .status = STATUS_NORMAL, .events = {SYS_IF_UP}},
      {.world = Pings({{L"10.40.0.1", L"10000"}}), .status = STATUS_CRITICAL, .events = {SYS_IF_DOWN}},
      {.world = Pings({{L"10.40.0.1", L"12ms"}}), .status = STATUS_UNKNOWN, .events = {SYS_IF_UNKNOWN}},
      {.world = Pings({{L"10.40.0.1", L"!404"}}),
       .status = STATUS_UNKNOWN,
       .events = {},
       .message = L"ICMP ping metric is not supported by proxy agent"}}},
    {"direct ping of a local address",
     Source::DIRECT_PING,
     1,
     IF_EXPECTED_STATE_UP,
     {{.world = World(), .status = STATUS_NORMAL, .events = {SYS_IF_UP}, .message = L"Starting ICMP ping"}},
     L""},
    {"direct ping of an address nobody has",
     Source::DIRECT_PING,
     1,
     IF_EXPECTED_STATE_UP,
     {{.world = World(), .status = STATUS_CRITICAL, .events = {SYS_IF_DOWN}}},
     L"198.51.100.1"},
};

std::string CaseName(const testing::TestParamInfo<Case> &info)
{
   std::string name = info.param.name;
   // Test names may hold only letters, digits and underscores, so "proxy ping: 9999" becomes
   // "proxy_ping__9999". Names in the table must still differ after this. The cast is needed
   // because isalnum is undefined for negative char values.
   std::replace_if(
       name.begin(), name.end(), [](char ch) { return !isalnum(static_cast<unsigned char>(ch)); }, '_');
   return name;
}

// The SNMP cases again with the node's read-ahead, which must not change a
// result. Not those with a silent agent: a stall inside the read-ahead
// holds up the requests behind it, so which of them time out is the
// agent's timing.
std::vector<Case> ReadAheadCases()
{
   std::vector<Case> cases;
   for (const Case &c : CASES)
   {
      // One silent poll is enough to leave out the whole case, as its later polls depend on the
      // earlier ones. Of the four SNMP cases, the two about time-outs drop out.
      bool silent = std::any_of(c.polls.begin(), c.polls.end(), [](const Poll &p) { return p.world.stpSilent || p.world.paeSilent; });
      if (c.source == Source::SNMP && !silent)
      {
         cases.push_back(c);
         cases.back().readAhead = true;
      }
   }
   return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, InterfaceStatusPoll, testing::ValuesIn(CASES), CaseName);
// Has to stay below CASES in the file: the table is filled at program start in the order of
// definition, and ReadAheadCases copies from it. The prefix keeps these tests apart from those of
// the same name above.
INSTANTIATE_TEST_SUITE_P(ReadAhead, InterfaceStatusPoll, testing::ValuesIn(ReadAheadCases()), CaseName);

// Once the node's poll has read ahead, the interface's poll asks the agent
// nothing: what the device showed at the read-ahead is what it sees.
TEST_F(InterfacePollTest, AfterTheReadAheadThePollAsksTheAgentNothing)
{
   auto [node, iface, transport] = SwitchPort();
   ObjectQueue<Event> nodeQueue(16, Ownership::True);

   // Polls once and returns the new port states in the order their events were posted, each
   // followed by a space. Status and speed events are passed over, and a poll without a port state
   // change gives an empty text.
   auto pollAndDescribe = [&]
   {
      size_t before = recorder.events().size();
      iface->statusPoll(nullptr, 0, &nodeQueue, nullptr, transport.get(), 0, false);
      std::vector<PostedEvent> events = recorder.events();
      std::wstring described;
      for (size_t i = before; i < events.size(); i++)
         if (events[i].code == SYS_IF_STP_STATE_CHANGED)
            described += Parameter(events[i], L"newStateText") + L" ";
         else if (events[i].code == SYS_8021X_PAE_STATE_CHANGED)
            described += Parameter(events[i], L"newPaeStateText") + L" ";
         else if (events[i].code == SYS_8021X_BACKEND_STATE_CHANGED)
            described += Parameter(events[i], L"newBackendStateText") + L" ";
      return described;
   };

   Show(Ports(Up(), 5, 5, 6), true);
   node->readInterfaceStatesAhead(transport.get(), {iface}, false);
   // The device changes after the read-ahead. If the poll asked the agent for even one of the
   // states, the text below would hold BLOCKING, FORCE UNAUTH or FAIL, or the status would be
   // critical.
   Show(Ports(Down(), 2, 9, 4), true);
   EXPECT_EQ(pollAndDescribe(), L"FORWARDING AUTHENTICATED IDLE ");
   EXPECT_EQ(iface->getStatus(), STATUS_NORMAL);

   // Drops the answers read ahead, so the next poll has to ask the agent and sees the table
   // written above. This also proves that the new table was there to be seen during the first
   // poll.
   transport->clearReadAhead();
   EXPECT_EQ(pollAndDescribe(), L"BLOCKING FORCE UNAUTH FAIL ");
   EXPECT_EQ(iface->getStatus(), STATUS_CRITICAL);
   Show(World(), true);
}

// What changed while the node was in maintenance is announced with the
// node as source when it leaves: status, 802.1x and spanning tree states.
TEST_F(InterfacePollTest, LeavingMaintenanceAnnouncesWhatChanged)
{
   auto [node, iface, transport] = SwitchPort();
   ObjectQueue<Event> nodeQueue(16, Ownership::True);

   Show(Ports(Up(), 5, 5, 6), true);
   iface->statusPoll(nullptr, 0, &nodeQueue, nullptr, transport.get(), 0, false);
   // Has to come after the first poll, whose states are the ones to compare with later, and before
   // the poll that sees the changed device.
   iface->saveStateBeforeMaintenance(node->getId());
   Show(Ports(Down(), 2, 9, 5), true);
   iface->statusPoll(nullptr, 0, &nodeQueue, nullptr, transport.get(), 0, false);
   ASSERT_EQ(iface->getStatus(), STATUS_CRITICAL);

   // Taken after the second poll, whose own events are thereby left out. What follows can only
   // come from leaving maintenance.
   size_t before = recorder.events().size();
   iface->generateEventsAfterMaintenace(node->getId());
   std::vector<PostedEvent> events = recorder.events();
   events.erase(events.begin(), events.begin() + before);
   // The status comes first, then 802.1x, then spanning tree. Two states bring a second event of
   // their own: PAE state 9 adds SYS_8021X_PAE_FORCE_UNAUTH and backend state 5 adds
   // SYS_8021X_AUTH_TIMEOUT, so three changed port states and the status make six events.
   std::vector<uint32_t> expected = {SYS_IF_DOWN,
                                     SYS_8021X_PAE_STATE_CHANGED,
                                     SYS_8021X_PAE_FORCE_UNAUTH,
                                     SYS_8021X_BACKEND_STATE_CHANGED,
                                     SYS_8021X_AUTH_TIMEOUT,
                                     SYS_IF_STP_STATE_CHANGED};
   EXPECT_EQ(Codes(events), expected);
   for (const PostedEvent &event : events)
      EXPECT_EQ(event.sourceObjectId, node->getId());
   // The checks below use fixed positions up to 5, so a shorter list must end the test before
   // them.
   ASSERT_EQ(events.size(), expected.size());
   EXPECT_EQ(Parameter(events[0], L"interfaceSpeed"), L"10000000000");
   EXPECT_EQ(Parameter(events[1], L"oldPaeStateText"), L"AUTHENTICATED");
   // In the 802.1x events the parameter named interfaceIndex holds the interface's object id, not
   // IF_INDEX as in the SYS_IF_UP event.
   EXPECT_EQ(Parameter(events[1], L"interfaceIndex"), std::to_wstring(iface->getId()));
   EXPECT_EQ(Parameter(events[5], L"newStateText"), L"BLOCKING");
   // Announcing the changes uses up the saved state, so leaving maintenance once more would have
   // nothing to compare with.
   EXPECT_FALSE(iface->hasSavedMaintenanceState(node->getId()));
   Show(World(), true);
}
