// NETCONF of a node through its NETCONF proxy: the test agent on 127.0.0.1
// answers for canned devices (connection checks with capabilities, document
// queries, RPC batches, errors and silence); the query definitions come from
// a database made by the creation script (a SQLite file, then the PostgreSQL
// test server).
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "test-agent.h"

#include <ovcore-config-tools-netconf-queries.h>
#include <ovcore-nodes-netconf-check.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
const wchar_t DEVICE_ADDRESS[] = L"192.0.2.60";
// Prefix of the test agent's options for this device; the rest of the option name selects the
// behaviour.
const char DEVICE_OPTION[] = "netconf.192.0.2.60.";
const char CAPABILITIES[] = "urn:ietf:params:netconf:base:1.0 urn:ietf:params:netconf:capability:xpath:1.0";
const uint32_t KEY_ID = 7;

// Copies the list into a vector, so that a whole list can be compared, order included, in one
// EXPECT_EQ.
std::vector<std::wstring> Texts(const StringList &list)
{
   std::vector<std::wstring> texts;
   for (int i = 0; i < list.size(); i++)
      texts.push_back(list.get(i));
   return texts;
}

// The entries of CAPABILITIES split at the space, in the same order, as the server is expected to
// report them.
const std::vector<std::wstring> DEVICE_CAPABILITIES = {L"urn:ietf:params:netconf:base:1.0",
                                                       L"urn:ietf:params:netconf:capability:xpath:1.0"};

// Replaces the node's port stop list through the same message form the node parses. For {830} the
// count is 1, the base field holds 830 and the next one 'T' for TCP. An empty list sends count 0,
// which the tests use to lift the block again.
void SetTcpPortStopList(Node &node, std::initializer_list<uint16_t> ports)
{
   OVCPMessage list;
   list.setField(VID_PORT_STOP_COUNT, static_cast<uint32_t>(ports.size()));
   uint32_t fieldId = VID_PORT_STOP_LIST_BASE;
   for (uint16_t port : ports)
   {
      list.setField(fieldId, static_cast<uint32_t>(port));
      list.setField(fieldId + 1, static_cast<int16_t>('T'));
      // Each entry takes a block of ten field IDs, of which the first two are used here.
      fieldId += 10;
   }
   node.setPortStopListFromMessage(list);
}

// Returns a string of its own, so the result outlives the local buffer. Texts longer than the
// buffer aren't expected in these tests.
std::wstring TextField(const OVCPMessage &message, uint32_t fieldId)
{
   wchar_t text[256];
   return message.getFieldAsString(fieldId, text, 256);
}

// Sets up a proxy node with the test agent behind it and a device that is reached only through
// that proxy. A test changes the device's behaviour through agent options, then checks both the
// server's result and the request the agent received.
class NetconfTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      ClearTables({L"netconf_queries"});
      ASSERT_TRUE(agent.start());
      // This option makes the agent treat the address as a NETCONF device; tests erase it to get a
      // device that isn't one.
      agent.config().options[option("capabilities")] = CAPABILITIES;
      // The proxy is inserted first, because the device refers to it by node ID.
      proxy = Insert(std::make_shared<Node>(L"proxy", InetAddress::LOOPBACK, 0));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->setAgentPort(agent.port());
      // The address is from a range reserved for documentation. No real device is needed, since
      // the agent answers in its place.
      device = Insert(std::make_shared<Node>(L"router", Address(DEVICE_ADDRESS), 0));
      device->setProxy(ProxyKind::NETCONF, proxy->getId());
      device->setSshCredentials(L"admin", L"pw");
      device->setSshKeyId(KEY_ID);
   }
   void TearDown() override
   {
      agent.stop();
      ClearTables({L"netconf_queries"});
      // Loading from the emptied table drops the definitions a test has loaded, which would
      // otherwise stay in memory.
      LoadNetconfQueryDefinitions();
      ResetObjectStore();
   }

   // Gives the full option name, for example option("error") is "netconf.192.0.2.60.error".
   static std::string option(const char *name) { return std::string(DEVICE_OPTION) + name; }

   // Runs the check with the fixture's fixed credentials; a null list asks only for the yes or no.
   bool check(StringList *capabilities)
   {
      return NetconfCheckConnection(proxy->getId(), Address(DEVICE_ADDRESS), 830, L"admin", L"pw", KEY_ID, capabilities);
   }

   TestAgent agent;
   std::shared_ptr<Node> proxy, device;
};
} // namespace

TEST_F(NetconfTest, TheConnectionCheckReportsTheAgentsAnswerAndFillsOnlyAGivenListOnSuccess)
{
   struct Case
   {
      const char *what;
      // Runs after the loop has put the agent back to a normal answering device; null leaves it
      // that way.
      std::function<void()> setUp;
      bool withList;
      bool expected;
      std::vector<std::wstring> list; // the list after the check
   } cases[] = {
       {"answering device", nullptr, true, true, DEVICE_CAPABILITIES},
       {"answering device, no list", nullptr, false, true, {}},
       {"agent error", [&] { agent.config().options[option("error")] = "500"; }, true, false, {L"stale"}},
       {"agent error, no list", [&] { agent.config().options[option("error")] = "500"; }, false, false, {}},
       {"not a NETCONF device", [&] { agent.config().options.erase(option("capabilities")); }, true, false, {L"stale"}},
       {"agent silent", [&] { agent.config().options[option("silent")] = "1"; }, true, false, {L"stale"}},
       {"agent silent, no list", [&] { agent.config().options[option("silent")] = "1"; }, false, false, {}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // The options live in the agent and outlast a case, so each round undoes what the previous
      // one may have set.
      agent.config().options.erase(option("error"));
      agent.config().options.erase(option("silent"));
      agent.config().options[option("capabilities")] = CAPABILITIES;
      if (c.setUp)
         c.setUp();
      StringList capabilities;
      // The entry tells the outcomes apart: success has to replace it, while a failure has to
      // leave it alone.
      capabilities.add(L"stale");
      EXPECT_EQ(check(c.withList ? &capabilities : nullptr), c.expected);
      EXPECT_EQ(Texts(capabilities), c.withList ? c.list : std::vector<std::wstring>{L"stale"});
   }

   // This is the request of the last case, where the agent stayed silent: it records what it
   // receives even when it doesn't answer.
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_NETCONF_GET);
   ASSERT_NE(request, nullptr);
   EXPECT_EQ(std::wstring(request->getFieldAsInetAddress(VID_IP_ADDRESS).toString().cstr()), DEVICE_ADDRESS);
   EXPECT_EQ(request->getFieldAsUInt16(VID_PORT), 830);
   EXPECT_EQ(TextField(*request, VID_USER_NAME), L"admin");
   EXPECT_EQ(request->getFieldAsUInt32(VID_SSH_KEY_ID), KEY_ID);
   // Query type 1 goes with the connection check; a metric request carries no such field, as the
   // metric test below shows.
   EXPECT_EQ(request->getFieldAsInt16(VID_AGENT_QUERY_TYPE), 1);
}

TEST_F(NetconfTest, TheConnectionCheckWithoutLoginOrUsableProxyOmitsOrSendsNothing)
{
   StringList capabilities;
   // With a null login and password the request is still sent, but without those fields, rather
   // than with empty ones.
   EXPECT_TRUE(NetconfCheckConnection(proxy->getId(), Address(DEVICE_ADDRESS), 0, nullptr, nullptr, 0, &capabilities));
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_NETCONF_GET);
   ASSERT_NE(request, nullptr);
   EXPECT_FALSE(request->isFieldExist(VID_USER_NAME));
   EXPECT_FALSE(request->isFieldExist(VID_PASSWORD));

   // Forgets the request above, so the final count of 0 covers just the two calls that must not
   // reach the agent.
   agent.clearReceived();
   LogCapture log;
   // Two different failures: the device is a known node without an agent connection, while the ID
   // 1000 above the proxy's belongs to no node. Each has its own log message.
   EXPECT_FALSE(NetconfCheckConnection(device->getId(), Address(DEVICE_ADDRESS), 830, L"admin", L"pw", KEY_ID, &capabilities))
       << "the device has no agent";
   EXPECT_FALSE(NetconfCheckConnection(proxy->getId() + 1000, Address(DEVICE_ADDRESS), 830, L"admin", L"pw", KEY_ID, &capabilities));
   EXPECT_TRUE(log.contains(L"NetconfCheckConnection(192.0.2.60:830): cannot acquire connection to proxy agent")) << log.dump();
   EXPECT_TRUE(log.contains(L"NetconfCheckConnection(192.0.2.60:830): invalid proxy node ID " + std::to_wstring(proxy->getId() + 1000)))
       << log.dump();
   EXPECT_EQ(agent.countReceived(CMD_NETCONF_GET), 0u);
}

TEST_F(NetconfTest, TheNodesCheckAsksTheAgentOnlyWithALoginAndAnOpenPort)
{
   EXPECT_TRUE(device->checkNetconfConnection());
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_NETCONF_GET);
   ASSERT_NE(request, nullptr);
   EXPECT_EQ(TextField(*request, VID_PASSWORD), L"pw");
   EXPECT_EQ(request->getFieldAsUInt32(VID_SSH_KEY_ID), KEY_ID);

   // An error from the agent makes the node's check fail just as the plain check does; the option
   // is erased again before the cases that must not send anything.
   agent.config().options[option("error")] = "440";
   EXPECT_FALSE(device->checkNetconfConnection());
   agent.config().options.erase(option("error"));

   agent.clearReceived();
   // An empty login stops the check even though a password and a key ID are still set.
   device->setSshCredentials(L"", L"pw");
   EXPECT_FALSE(device->checkNetconfConnection()) << "empty login";
   device->setSshCredentials(L"admin", L"pw");
   // The device's NETCONF port was never set in this fixture, so blocking 830 also shows that this
   // is the port it uses by default.
   SetTcpPortStopList(*device, {830});
   EXPECT_FALSE(device->checkNetconfConnection()) << "port in the stop list";
   EXPECT_EQ(agent.countReceived(CMD_NETCONF_GET), 0u);
}

TEST_F(NetconfTest, TheConfigurationProbeKeepsTheCapabilitiesOfTheLastSuccessfulCheck)
{
   // The result says whether the node has something to save, not whether the device answered: true
   // on the first poll, when the capability flag is newly set.
   EXPECT_TRUE(device->confPollNetconf()) << "isNetconf newly set";
   EXPECT_NE(device->getCapabilities() & NC_IS_NETCONF, 0u);
   EXPECT_EQ(Texts(device->getNetconfCapabilities()), DEVICE_CAPABILITIES);

   agent.config().options[option("capabilities")] = "urn:ietf:params:netconf:base:1.1";
   // The new capability list replaces the old one, yet the result is false because the flag was
   // already set.
   EXPECT_FALSE(device->confPollNetconf()) << "nothing to save";
   EXPECT_EQ(Texts(device->getNetconfCapabilities()), std::vector<std::wstring>{L"urn:ietf:params:netconf:base:1.1"});

   // A failed poll returns false as well, so the result alone can't tell it from an unchanged
   // device; the list of the last success stays.
   agent.config().options[option("error")] = "500";
   EXPECT_FALSE(device->confPollNetconf());
   EXPECT_EQ(Texts(device->getNetconfCapabilities()), std::vector<std::wstring>{L"urn:ietf:params:netconf:base:1.1"});
}

// Checks the two results of a batch together: the count of replies, or -1 if none came, and the
// error code. An rpc-error reply counts as a reply, so that case gives 2 with ERR_SUCCESS,
// although the third request gets no answer.
TEST_F(NetconfTest, ABatchStopsAtTheFirstFailureAndReturnsTheRepliesThatCame)
{
   // The second request is left unclosed on purpose, which makes the agent answer it with an
   // rpc-error.
   const char *requests[] = {"<rpc><get/></rpc>", "<rpc><get-config>", "<rpc><close-session/></rpc>"};
   struct Case
   {
      const char *what;
      std::function<void()> setUp;
      int expected;
      uint32_t error;
      // Matched as a part of the reply, so "rpc-error" is enough for a longer error document.
      std::vector<std::string> replies; // "" for no reply
   } cases[] = {
       {"second answered with an error reply", nullptr, 2, ERR_SUCCESS, {"<rpc-reply><rpc><get/></rpc></rpc-reply>", "rpc-error", ""}},
       {"first cannot be sent", [&] { agent.config().options[option("unsendable")] = "0"; }, -1, ERR_EXEC_FAILED, {"", "", ""}},
       {"second cannot be sent",
        [&] { agent.config().options[option("unsendable")] = "1"; },
        1,
        ERR_EXEC_FAILED,
        {"<rpc-reply><rpc><get/></rpc></rpc-reply>", "", ""}},
       {"not a NETCONF device", [&] { agent.config().options.erase(option("capabilities")); }, -1, ERR_CONNECT_FAILED, {"", "", ""}},
       {"agent silent", [&] { agent.config().options[option("silent")] = "1"; }, -1, ERR_REQUEST_TIMEOUT, {"", "", ""}},
       {"no proxy node", [&] { device->setProxy(ProxyKind::NETCONF, proxy->getId() + 1000); }, -1, ERR_CONNECT_FAILED, {"", "", ""}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // The proxy is put back along with the options, because the last case changes the node and
      // not the agent.
      agent.config().options.erase(option("unsendable"));
      agent.config().options.erase(option("silent"));
      agent.config().options[option("capabilities")] = CAPABILITIES;
      device->setProxy(ProxyKind::NETCONF, proxy->getId());
      if (c.setUp)
         c.setUp();
      // Invalid pointers instead of null: the call has to overwrite all three slots, with a reply
      // or with null, even when it fails before sending. A slot left untouched would be
      // dereferenced below and crash the test.
      char *replies[3] = {reinterpret_cast<char *>(0x1), reinterpret_cast<char *>(0x1), reinterpret_cast<char *>(0x1)};
      uint32_t error = 12345;
      // The server waits for a silent agent the RPCs' time-outs beyond its command time-out.
      EXPECT_EQ(ExecuteNetconfRpcBatch(device.get(), 3, requests, replies, 1000, &error), c.expected);
      EXPECT_EQ(error, c.error);
      for (int i = 0; i < 3; i++)
      {
         std::string reply = (replies[i] != nullptr) ? replies[i] : "";
         // An empty expected text is found in any string, so this line alone would accept an
         // unexpected reply; the next one compares the emptiness of both.
         EXPECT_NE(reply.find(c.replies[i]), std::string::npos) << i << ": " << reply;
         EXPECT_EQ(reply.empty(), c.replies[i].empty()) << i << ": " << reply;
         // The caller owns the replies, including those that came before a failure.
         MemFree(replies[i]);
      }
   }

   // The last case has no proxy node and sends nothing, so this request is the one from the silent
   // agent. It holds the whole batch of 3 in one message with the time-out of 1000.
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_NETCONF_EXECUTE_RPC);
   ASSERT_NE(request, nullptr);
   EXPECT_EQ(request->getFieldAsUInt32(VID_TIMEOUT), 1000u);
   EXPECT_EQ(request->getFieldAsUInt32(VID_NUM_ELEMENTS), 3u);
   EXPECT_EQ(TextField(*request, VID_USER_NAME), L"admin");
   EXPECT_EQ(request->getFieldAsUInt32(VID_SSH_KEY_ID), KEY_ID);
}

TEST_F(NetconfTest, ASingleRpcGivesItsReplyOrNull)
{
   uint32_t error = 12345;
   // The single form returns the reply itself, which the caller frees; null takes the place of the
   // count of -1 and the error code gives the reason.
   char *reply = ExecuteNetconfRpc(device.get(), "<rpc><get/></rpc>", 1000, &error);
   ASSERT_NE(reply, nullptr);
   EXPECT_STREQ(reply, "<rpc-reply><rpc><get/></rpc></rpc-reply>");
   EXPECT_EQ(error, ERR_SUCCESS);
   MemFree(reply);

   // The value is the zero-based index of the request that can't be sent, here the only one.
   agent.config().options[option("unsendable")] = "0";
   EXPECT_EQ(ExecuteNetconfRpc(device.get(), "<rpc><get/></rpc>", 1000, &error), nullptr);
   EXPECT_EQ(error, ERR_EXEC_FAILED);
}

// A metric is written as query name, colon, XPath. The name picks a definition that supplies
// datastore, filter and times, and the path goes to the agent as a parameter. The definition is
// stored as "Interfaces" and asked for as "interfaces", so the letter case of the name doesn't
// matter.
TEST_F(NetconfTest, AMetricNamesAQueryDefinitionAndAnXPathTheAgentEvaluates)
{
   ExecuteSQL(
       L"INSERT INTO netconf_queries (id,guid,name,description,datastore,filter_type,filter,cache_retention_time,request_timeout,flags) "
       L"VALUES (1,'3a7c1d4e-9f00-4b6e-8a55-0c2d9e1f7a01','Interfaces','',1,1,'<interfaces/>',30,2500,0)");
   // A definition with null description and filter and zero times has to load and work too.
   ExecuteSQL(
       L"INSERT INTO netconf_queries (id,guid,name,description,datastore,filter_type,filter,cache_retention_time,request_timeout,flags) "
       L"VALUES (2,'3a7c1d4e-9f00-4b6e-8a55-0c2d9e1f7a02','state',NULL,0,0,NULL,0,0,0)");
   LoadNetconfQueryDefinitions();
   // The canned value is filed under the XPath, so a path with no such option, like the one ending
   // in mtu, is answered as having no instance.
   agent.config().options[option("value./interfaces/interface/name")] = "ge-0/0/1";
   agent.config().options[option("value./system/uptime")] = "86400";

   struct Case
   {
      const wchar_t *metric;
      std::function<void()> setUp;
      DataCollectionError expected;
      const wchar_t *value;
      // Tells failures found on the server from those reported by the agent. "interfaces:" has no
      // path, ":/system/uptime" has no name and "/system/uptime" has no colon: all three are
      // turned down without a request.
      bool reachesAgent;
   } cases[] = {
       {L"interfaces:/interfaces/interface/name", nullptr, DCE_SUCCESS, L"ge-0/0/1", true},
       {L"state:/system/uptime", nullptr, DCE_SUCCESS, L"86400", true},
       {L"interfaces:/interfaces/interface/mtu", nullptr, DCE_NO_SUCH_INSTANCE, L"", true},
       {L"interfaces:", nullptr, DCE_NOT_SUPPORTED, L"", false},
       {L":/system/uptime", nullptr, DCE_NOT_SUPPORTED, L"", false},
       {L"/system/uptime", nullptr, DCE_NOT_SUPPORTED, L"", false},
       {L"unknown:/system/uptime", nullptr, DCE_NOT_SUPPORTED, L"", false},
       {L"state:/system/uptime", [&] { agent.config().options[option("error")] = "500"; }, DCE_COMM_ERROR, L"", true},
       {L"state:/system/uptime", [&] { agent.config().options[option("silent")] = "1"; }, DCE_COMM_ERROR, L"", true},
       {L"state:/system/uptime", [&] { device->setProxy(ProxyKind::NETCONF, proxy->getId() + 1000); }, DCE_COMM_ERROR, L"", false},
       {L"state:/system/uptime", [&] { SetTcpPortStopList(*device, {830}); }, DCE_COMM_ERROR, L"", false},
   };
   for (const Case &c : cases)
   {
      // Several cases share a metric, so the trace shows the index, taken from the position of c
      // within the array.
      SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
      agent.config().options.erase(option("error"));
      agent.config().options.erase(option("silent"));
      SetTcpPortStopList(*device, {});
      device->setProxy(ProxyKind::NETCONF, proxy->getId());
      // Cleared per case, so the count below is that of a single read: one request at most, with
      // no second try after an error or silence.
      agent.clearReceived();
      if (c.setUp)
         c.setUp();
      // Starts empty, so a failing read that wrote something into the buffer would show up in the
      // comparison.
      wchar_t value[16] = L"";
      EXPECT_EQ(device->getMetricFromNetconf(c.metric, value, 16), c.expected);
      EXPECT_EQ(std::wstring(value), std::wstring(c.value));
      EXPECT_EQ(agent.countReceived(CMD_NETCONF_GET), c.reachesAgent ? 1u : 0u);
   }

   // The last case left port 830 blocked, which would stop the reads below before they reach the
   // agent.
   SetTcpPortStopList(*device, {});
   // Room for three characters and the terminator: "ge-0/0/1" becomes "ge-", and the read still
   // counts as a success.
   wchar_t value[4];
   EXPECT_EQ(device->getMetricFromNetconf(L"interfaces:/interfaces/interface/name", value, 4), DCE_SUCCESS);
   EXPECT_EQ(std::wstring(value), L"ge-") << "cut to the buffer";
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_NETCONF_GET);
   ASSERT_NE(request, nullptr);
   EXPECT_FALSE(request->isFieldExist(VID_AGENT_QUERY_TYPE));
   // These values come from the first definition's row: datastore 1, filter type 1, retention 30
   // and time-out 2500.
   EXPECT_EQ(request->getFieldAsInt16(VID_NETCONF_DATASTORE), 1);
   EXPECT_EQ(request->getFieldAsInt16(VID_NETCONF_FILTER_TYPE), 1);
   EXPECT_EQ(TextField(*request, VID_FILTER), L"<interfaces/>");
   EXPECT_EQ(request->getFieldAsUInt32(VID_RETENTION_TIME), 30u);
   EXPECT_EQ(request->getFieldAsUInt32(VID_TIMEOUT), 2500u);
   // The path travels as a list of one parameter, not inside the filter.
   EXPECT_EQ(request->getFieldAsUInt32(VID_NUM_PARAMETERS), 1u);
   EXPECT_EQ(TextField(*request, VID_LIST_BASE), L"/interfaces/interface/name");

   // Only the request matters here, so the result of the read isn't checked.
   device->getMetricFromNetconf(L"state:/system/uptime", value, 4);
   EXPECT_FALSE(agent.lastReceived(CMD_NETCONF_GET)->isFieldExist(VID_FILTER)) << "a query without a filter sends none";
}

// The SSH password goes to a proxy agent only over a link the network
// cannot read; without a password any link serves.
TEST_F(NetconfTest, ThePasswordGoesOnlyOverLoopbackOrEncryptedLinks)
{
   // This host's end of a veth pair of the test's own is a link beside loopback.
   NetworkNamespace own("ovncf", PeerNetwork());
   // Without the means to make the namespace there is no link other than loopback to test on, so
   // the test is skipped and not failed.
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress external = own.hostEnd();
   // The fixture's agent serves loopback, where the other tests already send a password; this
   // second one listens on the outside address.
   TestAgent remote;
   remote.config().listenAddress = external.getAddressV4();
   remote.config().options[option("capabilities")] = CAPABILITIES;
   ASSERT_TRUE(remote.start());
   auto remoteProxy = Insert(std::make_shared<Node>(L"remote-proxy", external, 0));
   remoteProxy->setCapabilities(NC_IS_NATIVE_AGENT);
   remoteProxy->setAgentPort(remote.port());
   device->setProxy(ProxyKind::NETCONF, remoteProxy->getId());
   // A password unlike any other text in the test, so that searching the log for it gives a clear
   // answer.
   device->setSshCredentials(L"admin", L"s3cr3t-pw");

   LogCapture log;
   EXPECT_FALSE(device->checkNetconfConnection());
   const char *requests[] = {"<rpc><get/></rpc>"};
   char *replies[1];
   uint32_t error;
   // The refusal happens on the server and has its own error code, so a caller can tell it from a
   // failed connection.
   EXPECT_EQ(ExecuteNetconfRpcBatch(device.get(), 1, requests, replies, 1000, &error), -1);
   EXPECT_EQ(error, ERR_ENCRYPTION_REQUIRED);
   // The agent would have answered as a NETCONF device, so the failures above come from the link
   // and not from the agent; neither command may arrive.
   EXPECT_EQ(remote.countReceived(CMD_NETCONF_GET) + remote.countReceived(CMD_NETCONF_EXECUTE_RPC), 0u);
   EXPECT_FALSE(log.contains(L"s3cr3t-pw")) << log.dump();

   // Just the password changes. The same unencrypted link now serves both calls, which shows that
   // the password was the reason for the refusal.
   device->setSshCredentials(L"admin", L"");
   EXPECT_TRUE(device->checkNetconfConnection());
   EXPECT_EQ(ExecuteNetconfRpcBatch(device.get(), 1, requests, replies, 1000, &error), 1);
   MemFree(replies[0]);
   // TearDown stops only the fixture's own agent, so this one is stopped here.
   remote.stop();
}
