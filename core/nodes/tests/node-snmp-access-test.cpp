// A node's SNMP access against the test snmpd: its ifTable walked directly
// and through its own agent as its SNMP proxy, the walks it refuses, the
// credential setters with the minimum version, the once-a-day report of a
// refused trap and the JSON view of its settings.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "test-agent.h"
#include "wait-for-events.h"
#include "wait-until.h"

#include <ovcore-events-codes.h>
#include <ovcore-events-event.h>
#include <ovcore-sessions.h>
#include <ovcp-codes.h>
#include <ovjson.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsrvflags.h>
#include <snmp-peer.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <net/if.h>
#include <string>
#include <vector>

namespace
{
// The ifDescr column of IF-MIB's ifTable. A walk returns one value per interface, and the last
// element of each OID is the interface index.
const wchar_t IF_DESCR[] = L".1.3.6.1.2.1.2.2.1.2";

// A node whose state bits the test sets, as its status poll would.
class StateNode : public Node
{
 public:
   using Node::Node;
   // Replaces the whole state word instead of adding to it, so a case starts from exactly the bits
   // it names and 0 clears what the case before it set.
   void setStateBits(uint32_t state) { m_state = state; }
};

// A walked ifTable column, by interface index.
using IfColumn = std::map<uint32_t, std::wstring>;

// Walk callback: the context must point to an IfColumn. The last OID element becomes the key, so
// the value of .1.3.6.1.2.1.2.2.1.2.7 is stored under 7, and a repeated index overwrites the
// earlier text. Success is returned for each variable, so the callback itself gives the walk no
// reason to stop.
uint32_t CollectByIndex(SNMP_Variable *variable, SNMP_Transport *, void *context)
{
   wchar_t text[256];
   (*static_cast<IfColumn *>(context))[variable->getName().getLastElement()] = variable->getValueAsString(text, 256);
   return SNMP_ERR_SUCCESS;
}

// Keeps the messages a poll sends its requester.
class PollerSession : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   // Messages are appended, so an extra message in the same poll would make the exact comparison
   // in the test fail instead of hiding behind the last one.
   void sendPollerMsg(uint32_t, const wchar_t *text) override { messages += text; }
   std::wstring messages;
};

// Makes a transport from the node's stored settings and sends a real GET for sysName.0. True
// therefore means that the agent accepted the credentials, not just that a transport could be
// made. A null transport counts as no answer. The buffer size is passed in bytes, not in
// characters.
bool Answers(Node &node)
{
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport();
   wchar_t sysName[256];
   return (transport != nullptr) &&
          (SnmpGetEx(transport.get(), L".1.3.6.1.2.1.1.5.0", nullptr, 0, sysName, sizeof(sysName), SG_STRING_RESULT) == SNMP_ERR_SUCCESS);
}

// Gives each test a fresh loopback node that speaks SNMP to the test snmpd with the community
// "public". The node is a StateNode, so tests can put it into unreachable states without running a
// poll.
class NodeSnmpAccess : public testing::Test
{
 protected:
   void SetUp() override
   {
      REQUIRE_SNMP_PEER();
      // On POSIX, writing to a socket whose other end has closed raises SIGPIPE, which by default
      // ends the process. Ignored, it becomes an error return that a test can check.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<StateNode>(L"agent", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_SNMP);
      node->setSnmpPort(SnmpPeer::get().agentPort());
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      // Comes last in the setup, after the node is inserted and configured: an event left in the
      // queue would be taken for the refusal report that the trap test expects first.
      DropQueuedEvents();
   }
   void TearDown() override
   {
      // The fixture lets go of its own reference before the store is reset, so it does not keep
      // the node alive beyond the store.
      node.reset();
      ResetObjectStore();
   }

   // The minimum is set as a custom attribute of this one node, so no server setting has to be put
   // back after the test. The text is a number whose meaning shows in the cases of
   // TheStoredVersionIsNeverBelowTheMinimum.
   void setMinimumVersion(const wchar_t *minimum)
   {
      node->setCustomAttribute(L"SysConfig:SNMP.MinVersion", SharedString(minimum), 0, StateChange::IGNORE);
   }

   std::shared_ptr<StateNode> node;
};

// Its own agent reaches the node's SNMP agent on the loopback address: the
// node's primary address, where the agent listens, has no snmpd. The row
// compared is that of the test's own interface, as the interfaces of tests
// beside it come and go between the walks.
TEST_F(NodeSnmpAccess, TheIfTableIsWalkedDirectlyAndThroughTheNodesOwnAgent)
{
   // This host's end of a veth pair of the test's own is an address beside
   // loopback and a row of the host's ifTable.
   NetworkNamespace own("ovsnac", PeerNetwork());
   // A non-empty text is the reason why the namespace could not be set up. The test is then
   // skipped rather than failed, and GTEST_SKIP returns from it here.
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress external = own.hostEnd();
   // if_nametoindex returns 0 on failure, and 0 is not a valid interface index. The number is the
   // key under which both walks must list the interface.
   uint32_t ownIndex = if_nametoindex(own.hostInterface().c_str());
   ASSERT_NE(ownIndex, 0u);
   std::wstring ownName(own.hostInterface().begin(), own.hostInterface().end());

   IfColumn direct;
   // The interface has just been created and snmpd may list it late, so the walk is repeated until
   // its row appears or the time runs out. Each try clears the map first, so a row from an earlier
   // walk cannot satisfy it. Looking up a missing index inserts an empty string, which does not
   // equal the name.
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          direct.clear();
          return (node->callSnmpEnumerate(IF_DESCR, CollectByIndex, &direct) == SNMP_ERR_SUCCESS) && (direct[ownIndex] == ownName);
       },
       SNMP_PEER_SEES_HOST_CHANGE_MS))
       << "snmpd does not list " << own.hostInterface();

   TestAgent agent;
   // The listening address has to be in the configuration before start(), and it is the same
   // address that the node below gets as its primary one.
   agent.config().listenAddress = external.getAddressV4();
   ASSERT_TRUE(agent.start());
   auto device = Insert(std::make_shared<Node>(L"self-proxied", external, 0));
   device->setCapabilities(NC_IS_SNMP | NC_IS_NATIVE_AGENT);
   // The port is asked for after start() has succeeded, when the agent is listening.
   device->setAgentPort(agent.port());
   device->setSnmpPort(SnmpPeer::get().agentPort());
   device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   // The node names itself as its proxy. Its id is read after Insert, once the node is in the
   // object store.
   device->setProxy(ProxyKind::SNMP, device->getId());

   IfColumn proxied;
   EXPECT_EQ(device->callSnmpEnumerate(IF_DESCR, CollectByIndex, &proxied), static_cast<uint32_t>(SNMP_ERR_SUCCESS));
   EXPECT_EQ(proxied[ownIndex], ownName);
   // Shows that the requests really travelled through the agent. Equal rows alone would not tell
   // the two paths apart.
   EXPECT_GT(agent.countReceived(CMD_SNMP_REQUEST), 0u);
   agent.stop();
}

// The poll hears why the proxy failed, judged by the proxy's own state.
TEST_F(NodeSnmpAccess, AnUnusableProxyIsReportedToThePollByItsState)
{
   // One proxy object serves the last three cases. They differ in nothing but its state bits, so
   // the message has to follow from those.
   auto proxy = Insert(std::make_shared<StateNode>(L"proxy", InetAddress::LOOPBACK, 0));
   proxy->setCapabilities(NC_IS_NATIVE_AGENT);
   proxy->setAgentPort(1); // nothing listens there
   struct Case
   {
      uint32_t proxyId;
      uint32_t proxyState;
      // The literals are split after \x7F because a hex escape takes in every hex digit that
      // follows: written in one piece, \x7Fe would be the single character 0x7FE.
      const wchar_t *message;
   } cases[] = {
       {99999, 0,
        L"\x7F"
        L"e   Cannot reach SNMP agent - SNMP proxy node [99999] does not exist\r\n"},
       {proxy->getId(), DCSF_UNREACHABLE,
        L"\x7F"
        L"e   Cannot reach SNMP agent - SNMP proxy proxy is down\r\n"},
       {proxy->getId(), NSF_AGENT_UNREACHABLE,
        L"\x7F"
        L"e   Cannot reach SNMP agent - agent on SNMP proxy proxy is unreachable\r\n"},
       {proxy->getId(), 0,
        L"\x7F"
        L"e   Cannot reach SNMP agent - cannot establish connection to SNMP proxy proxy\r\n"},
   };
   // In the last case no state bit rules the proxy out, so a connection is really tried and fails
   // at port 1. The two cases before it are judged by the state alone, as their messages tell.
   for (const Case &c : cases)
   {
      node->setProxy(ProxyKind::SNMP, c.proxyId);
      proxy->setStateBits(c.proxyState);
      PollerSession session;
      // The node is given the address of a session that lives for one pass of the loop. It has to
      // be detached again below, before the session is destroyed.
      node->setPollRequestor(&session, 1);
      // Both results start with values that no case expects, so the checks prove that the call
      // filled them in.
      uint32_t proxyId = 0;
      bool proxyFailed = false;
      EXPECT_EQ(node->createSnmpTransport(0, SNMP_VERSION_DEFAULT, nullptr, nullptr, true, &proxyId, &proxyFailed), nullptr);
      node->setPollRequestor(nullptr, 0);
      // The configured id is reported even when no such node exists, as with 99999.
      EXPECT_EQ(proxyId, c.proxyId);
      EXPECT_TRUE(proxyFailed);
      EXPECT_EQ(session.messages, c.message);
   }
}

TEST_F(NodeSnmpAccess, AWalkIsRefusedWithoutSnmpOrWhileTheNodeIsUnreachable)
{
   struct Case
   {
      const char *what;
      uint64_t capabilities;
      uint32_t state;
      // Null selects the walk of the node's own agent; a name selects the overload for an
      // additional agent.
      const wchar_t *agentName;
   } cases[] = {
       {"no SNMP capability", 0, 0, nullptr},
       {"node unreachable", NC_IS_SNMP, DCSF_UNREACHABLE, nullptr},
       {"SNMP unreachable", NC_IS_SNMP, NSF_SNMP_UNREACHABLE, nullptr},
       {"additional agent, node unreachable", NC_IS_SNMP, DCSF_UNREACHABLE, L"second"},
       {"additional agent not configured", NC_IS_SNMP, 0, L"second"},
   };
   for (const Case &c : cases)
   {
      node->setCapabilities(c.capabilities);
      node->setStateBits(c.state);
      // A new map for each case: if it is still empty after the call, the callback was not run for
      // any variable.
      IfColumn values;
      uint32_t rcc = (c.agentName != nullptr) ? node->callSnmpEnumerate(c.agentName, IF_DESCR, CollectByIndex, &values)
                                              : node->callSnmpEnumerate(IF_DESCR, CollectByIndex, &values);
      // Each refusal gives the same communication error, also for an agent name that was not
      // configured. In that last case the node is reachable and has SNMP, so the unknown name is
      // the reason left.
      EXPECT_EQ(rcc, static_cast<uint32_t>(SNMP_ERR_COMM)) << c.what;
      EXPECT_TRUE(values.empty()) << c.what;
   }
}

TEST_F(NodeSnmpAccess, TheStoredVersionIsNeverBelowTheMinimum)
{
   // The minimum counts as the SNMP message version does: 0 is v1, 1 is v2c and 3 is v3. So "1"
   // raises a given v1 to v2c. "2" and "9" stand for no version, and then even a given v3 is
   // stored as SNMP_VERSION_DEFAULT with the community model.
   struct Case
   {
      const wchar_t *minimum;
      SNMP_Version given;
      SNMP_Version stored;
      SNMP_SecurityModel model;
   } cases[] = {
       {L"3", SNMP_VERSION_1, SNMP_VERSION_3, SNMP_SECURITY_MODEL_USM},
       {L"3", SNMP_VERSION_2C, SNMP_VERSION_3, SNMP_SECURITY_MODEL_USM},
       {L"1", SNMP_VERSION_1, SNMP_VERSION_2C, SNMP_SECURITY_MODEL_COMMUNITY},
       {L"0", SNMP_VERSION_1, SNMP_VERSION_1, SNMP_SECURITY_MODEL_COMMUNITY},
       {L"2", SNMP_VERSION_3, SNMP_VERSION_DEFAULT, SNMP_SECURITY_MODEL_COMMUNITY},
       {L"9", SNMP_VERSION_1, SNMP_VERSION_DEFAULT, SNMP_SECURITY_MODEL_COMMUNITY},
   };
   for (const Case &c : cases)
   {
      // The cases share one node, so their order matters: the first two leave it with the USM
      // model, and the third shows that a version below 3 brings the community model back.
      setMinimumVersion(c.minimum);
      node->setSnmpVersion(c.given);
      EXPECT_EQ(node->getSnmpVersion(), c.stored) << c.minimum << " " << c.given;
      // The getter hands over a context that the caller has to free, hence the unique_ptr.
      std::unique_ptr<SNMP_SecurityContext> context(node->getSnmpSecurityContext());
      EXPECT_EQ(context->getSecurityModel(), c.model) << c.minimum << " " << c.given;
   }
   setMinimumVersion(L"3");
   // The setter raises a version that is too low, but a transport asked for with an explicit v2c
   // is refused and not raised to v3.
   EXPECT_EQ(node->createSnmpTransport(0, SNMP_VERSION_2C), nullptr);
}

TEST_F(NodeSnmpAccess, USMCredentialsAndACommunitySwitchTheNodeBetweenVersions)
{
   std::unique_ptr<SNMP_SecurityContext> user(SnmpPeer::get().user(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128));
   // The setter takes the plain passwords, not the keys of the peer's context, so the node has to
   // derive the keys itself. The GET in Answers shows whether they match those of snmpd.
   node->setSnmpUSMCredentials(user->getUserName(), user->getAuthPassword(), user->getPrivPassword(), user->getAuthMethod(),
                               user->getPrivMethod());
   EXPECT_EQ(node->getSnmpVersion(), SNMP_VERSION_3);
   EXPECT_TRUE(Answers(*node)) << "v3 with the recomputed keys";

   // Setting a community is enough to leave v3: the version drops to v2c and the security model
   // changes with it, without a call to setSnmpVersion.
   node->setSnmpCommunity("public");
   EXPECT_EQ(node->getSnmpVersion(), SNMP_VERSION_2C);
   std::unique_ptr<SNMP_SecurityContext> context(node->getSnmpSecurityContext());
   EXPECT_EQ(context->getSecurityModel(), SNMP_SECURITY_MODEL_COMMUNITY);
   EXPECT_STREQ(context->getCommunity(), "public");
   EXPECT_TRUE(Answers(*node));
}

TEST_F(NodeSnmpAccess, ARefusedTrapIsReportedOnceADayUntilACredentialChanges)
{
   // A v2c trap carrying the coldStart OID. The event must repeat this OID and version in its
   // parameters.
   SNMP_PDU pdu(SNMP_TRAP, SNMP_VERSION_2C, SNMP_ObjectId::parse(L".1.3.6.1.6.3.1.1.5.1"), 0, 1);
   InetAddress source = InetAddress::parse("10.1.2.3");
   // Each call repeats the same reason, PDU and source, so whether an event follows depends on
   // what the node remembers and not on the report. Reason 4 appears in the event as
   // community-mismatch.
   auto report = [&] { node->reportSnmpTrapAuthFailure(4, pdu, source); };

   report();
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   // Has to stop the test on a mismatch, because the lines below index the first event.
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_SNMP_TRAP_AUTH_FAILURE));
   EXPECT_EQ(events[0]->getSourceId(), node->getId());
   EXPECT_EQ(events[0]->getOrigin(), EventOrigin::SNMP);
   // The parameters are compared by position as well as by name, so changing their order fails the
   // test too.
   const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"reasonCode", L"community-mismatch"},
                                                                        {L"sourceIP", L"10.1.2.3"},
                                                                        {L"reason", L"community string does not match"},
                                                                        {L"snmpVersion", L"2c"},
                                                                        {L"trapOid", L".1.3.6.1.6.3.1.1.5.1"}};
   ASSERT_EQ(events[0]->getParameters().size(), static_cast<int>(expected.size()));
   for (size_t i = 0; i < expected.size(); i++)
   {
      EXPECT_EQ(events[0]->getParameters().getName(static_cast<int>(i)), expected[i].first);
      EXPECT_EQ(events[0]->getParameters().getValue(static_cast<int>(i)), expected[i].second);
   }
   report();
   // A wait for something that must not come lasts its full time when the test passes, so it is
   // given a short limit.
   EXPECT_TRUE(WaitForEvents(1, 300).empty()) << "within the day";

   // Order matters at the end of this list: clearing the trap credentials counts as a change
   // because the entry before it has set some. The community entry stores the same "public" the
   // node already has, and reporting still starts again.
   const struct
   {
      const char *setter;
      std::function<void(Node &)> change;
   } setters[] = {
       {"version", [](Node &n) { n.setSnmpVersion(SNMP_VERSION_2C); }},
       {"community", [](Node &n) { n.setSnmpCommunity("public"); }},
       {"USM", [](Node &n) { n.setSnmpUSMCredentials("user", "authpass1", "privpass1", SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128); }},
       {"trap community", [](Node &n) { n.setSnmpTrapCommunity("traps"); }},
       {"trap USM", [](Node &n) { n.setSnmpTrapUSMCredentials("trapper", "authpass2", nullptr, SNMP_AUTH_MD5, SNMP_ENCRYPT_NONE); }},
       {"trap credentials cleared", [](Node &n) { n.clearSnmpTrapCredentials(); }},
   };
   for (const auto &s : setters)
   {
      s.change(*node);
      // The first report after the change must get through and the second must not: the change
      // lifts the limit once and does not switch it off.
      report();
      EXPECT_EQ(WaitForEvents(1).size(), 1u) << s.setter;
      report();
      EXPECT_TRUE(WaitForEvents(1, 300).empty()) << s.setter;
   }
   // The last setter has already cleared the trap credentials, so this call finds none and the
   // limit stays in force.
   node->clearSnmpTrapCredentials();
   report();
   EXPECT_TRUE(WaitForEvents(1, 300).empty()) << "clearing no trap credentials changes nothing";
}

TEST_F(NodeSnmpAccess, TheJsonViewCarriesPasswordsOnlyWhenAsked)
{
   node->setSnmpUSMCredentials("monitor", "auth-secret", "priv-secret", SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128);
   json_t *plain = node->snmpConfigToJson(false);
   // json_dumps allocates the text, so it is freed here, separately from the JSON object. The
   // failure messages print it, so it is freed after the checks.
   char *text = json_dumps(plain, 0);
   // The password keys must be missing altogether, not present with null. Both passwords contain
   // "secret", so the next check also finds one that appears under some other key.
   EXPECT_EQ(std::string(text).find("Password"), std::string::npos) << text;
   EXPECT_EQ(std::string(text).find("secret"), std::string::npos) << text;
   free(text);
   EXPECT_STREQ(json_string_value(json_object_get(plain, "version")), SnmpVersionToName(SNMP_VERSION_3));
   EXPECT_STREQ(json_string_value(json_object_get(plain, "authName")), "monitor");
   // json_is_null is false for a missing key, so "trap" has to be present and null when the node
   // has no trap credentials.
   EXPECT_TRUE(json_is_null(json_object_get(plain, "trap")));
   EXPECT_EQ(json_array_size(json_object_get(plain, "agents")), 0u);
   json_decref(plain);

   node->setSnmpTrapCommunity("traps");
   json_t *full = node->snmpConfigToJson(true);
   EXPECT_STREQ(json_string_value(json_object_get(full, "authPassword")), "auth-secret");
   EXPECT_STREQ(json_string_value(json_object_get(full, "privPassword")), "priv-secret");
   // json_object_get lends its result: the trap object belongs to the full view and goes away with
   // it, so it is not released by itself.
   json_t *trap = json_object_get(full, "trap");
   // A trap community is shown under authName, the key that carries the user name for USM. Its two
   // passwords stay null even when passwords are asked for.
   EXPECT_STREQ(json_string_value(json_object_get(trap, "authName")), "traps");
   EXPECT_TRUE(json_is_null(json_object_get(trap, "authPassword")));
   EXPECT_TRUE(json_is_null(json_object_get(trap, "privPassword")));
   json_decref(full);
}
} // namespace
