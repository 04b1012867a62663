// A node's NETCONF through a proxy agent that runs the netconf subagent: the
// test agent loads netconf.ovs, which reaches a real netconfd behind the
// test sshd with the node's SSH key, asked from the server's key store over
// the agent link. The key store and the query definitions live in a
// database made by the creation script (a SQLite file, then the PostgreSQL
// test server).
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "netconfd-peer.h"
#include "private-sshd.h"
#include "test-agent-subagents.h"
#include "test-agent.h"

#include <ovcore-comm-ssh-keys.h>
#include <ovcore-config-tools-netconf-queries.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-nodes-netconf-check.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovrcc.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{
// Looks a setting up in the NAME=value file that ORVANE_TEST_SSH_ENV points to. The first matching
// line wins and a missing name gives an empty string. The comparison includes the '=', so for
// ORVANE_TEST_SSH_DIR it covers 20 characters and a longer name with the same beginning doesn't
// match.
std::string EnvValue(const std::string &name)
{
   std::ifstream file(getenv("ORVANE_TEST_SSH_ENV"));
   for (std::string line; std::getline(file, line);)
      if (line.compare(0, name.size() + 1, name + "=") == 0)
         return line.substr(name.size() + 1);
   return std::string();
}

// Builds the whole chain for each test: server, test agent, netconf subagent, private sshd and
// netconfd. SetUp stops at its first failed assertion, and googletest still runs TearDown then, so
// the cleanup has to cope with a half-built fixture.
class NetconfSubagentNodeTest : public testing::Test
{
 protected:
   TestAgent agent;
   // Declared after the agent it is built on, so it is also destroyed before it.
   TestAgentSubagents subagents{ agent };
   std::unique_ptr<NetconfdPeer> netconfd;
   // Stays empty until SetUp has worked out the path; TearDown relies on that to know whether
   // there is a link to remove.
   std::string defaultSocket;
   std::shared_ptr<Node> proxy, device;

   void SetUp() override
   {
      // Writing to a connection the other side has closed would otherwise end the test process
      // instead of returning an error.
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(UsePrivateSshd());
      REQUIRE_SSHD_PEER();
      ASSERT_EQ(NetconfdPeer::missing(), "");
      // The pools are process-wide and outlive a test, so they are created only when no earlier
      // test has done so.
      if (g_mainThreadPool == nullptr)
         g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      // The server answers an agent's key request on this pool.
      if (g_agentConnectionThreadPool == nullptr)
         g_agentConnectionThreadPool = ThreadPoolCreate(L"AGENT", 1, 4);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      ASSERT_TRUE(InitIdTable());
      // The tables are emptied before the keys are loaded, so keys stored by an earlier test don't
      // carry over into this one.
      ClearTables({ L"netconf_queries", L"ssh_keys" });
      LoadSshKeys();

      netconfd = std::make_unique<NetconfdPeer>();
      ASSERT_TRUE(netconfd->ready());
      defaultSocket = EnvValue("ORVANE_TEST_SSH_DIR") + "/netconf-default.sock";
      // A link left by an interrupted run would make symlink fail, because it doesn't replace an
      // existing name.
      unlink(defaultSocket.c_str());
      ASSERT_EQ(symlink(netconfd->socket().c_str(), defaultSocket.c_str()), 0);
      std::string error;
      ASSERT_TRUE(subagents.load({ SUBAGENT_DIR "/netconf.ovs" }, "[NETCONF]\nKnownHostsFile = " + EnvValue("ORVANE_TEST_SSH_KNOWN_HOSTS") + "\n",
                                 &error))
          << error;
      // Hands both NETCONF commands to the loaded subagent, so the answers in these tests come
      // from the real device rather than from canned options.
      subagents.takeOver({ CMD_NETCONF_GET, CMD_NETCONF_EXECUTE_RPC });
      ASSERT_TRUE(agent.start());

      std::ifstream keyFile(SshdPeer::get().keyFile());
      // The extra parentheses around the first iterator keep the line from being parsed as a
      // function declaration.
      std::string keyText((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
      uint32_t keyId = 0;
      // ID 0 asks for a new key. The ID it was given comes back in keyId, and the device refers to
      // the key by that ID below.
      ASSERT_EQ(CreateOrEditSshKey(0, L"netconf-device", keyText.c_str(), &keyId), static_cast<uint32_t>(RCC_SUCCESS));

      proxy = Insert(std::make_shared<Node>(L"proxy", InetAddress::LOOPBACK, 0));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      // The port is read from the agent, so this has to come after its start.
      proxy->setAgentPort(agent.port());
      device = Insert(std::make_shared<Node>(L"router", InetAddress::LOOPBACK, 0));
      device->setProxy(ProxyKind::NETCONF, proxy->getId());
      device->setProxy(ProxyKind::SSH, proxy->getId());
      device->setNetconfPort(SshdPeer::get().port());
      // The password is empty, so the stored key is the only credential the device can be logged
      // in to with.
      device->setSshCredentials(SshdPeer::get().user().c_str(), L"");
      device->setSshKeyId(keyId);
   }

   void TearDown() override
   {
      // The agent stops before its subagent is unloaded, so no request can arrive for a handler
      // that is gone.
      agent.stop();
      subagents.unload();
      if (!defaultSocket.empty())
         unlink(defaultSocket.c_str());
      ClearTables({ L"netconf_queries", L"ssh_keys" });
      // Reloading from the emptied tables keeps this test's definitions and keys from being seen
      // by the next one.
      LoadNetconfQueryDefinitions();
      LoadSshKeys();
      ResetObjectStore();
   }
};
} // namespace

TEST_F(NetconfSubagentNodeTest, TheServerReachesARealDeviceWithItsStoredKey)
{
   StringList capabilities;
   NetconfTarget target = device->getNetconfTarget();
   ASSERT_TRUE(NetconfCheckConnection(proxy->getId(), target.address, target.port, target.login, target.password, target.keyId,
                                      &capabilities));
   bool base11 = false;
   for (int i = 0; i < capabilities.size(); i++)
      base11 = base11 || wcscmp(capabilities.get(i), L"urn:ietf:params:netconf:base:1.1") == 0;
   EXPECT_TRUE(base11);
   // The agent receives this message as the server's answer to its own key request, which shows
   // that the key wasn't configured locally.
   EXPECT_GE(agent.countReceived(CMD_REQUEST_COMPLETED), 1u) << "the key came from the server";

   const char *requests[] = { "<get-config><source><running/></source></get-config>" };
   char *replies[1] = { nullptr };
   // A value the call has to overwrite, so a success code can't be a leftover.
   uint32_t error = 12345;
   int count = ExecuteNetconfRpcBatch(device.get(), 1, requests, replies, 15000, &error);
   EXPECT_EQ(error, ERR_SUCCESS) << netconfd->log();
   EXPECT_EQ(count, 1);
   ASSERT_NE(replies[0], nullptr);
   EXPECT_NE(strstr(replies[0], "eth0"), nullptr);
   MemFree(replies[0]);

   // The definition has no filter; the metrics below select from the reply by XPath alone.
   ExecuteSQL(L"INSERT INTO netconf_queries (id,guid,name,description,datastore,filter_type,filter,cache_retention_time,request_timeout,flags) "
              L"VALUES (1,'3a7c1d4e-9f00-4b6e-8a55-0c2d9e1f7b01','running','',1,0,NULL,30,5000,0)");
   LoadNetconfQueryDefinitions();
   wchar_t value[256] = L"";
   EXPECT_EQ(device->getMetricFromNetconf(L"running:/data/interfaces/interface/name", value, 256), DCE_SUCCESS);
   EXPECT_STREQ(value, L"eth0");
   // The device does answer here, but has nothing at this path, which is reported differently from
   // a communication error.
   EXPECT_EQ(device->getMetricFromNetconf(L"running:/data/interfaces/interface/mtu", value, 256), DCE_NO_SUCH_INSTANCE);
}

// The agent is allowed the request's own time-out at the device; the server
// waits that long beyond its command time-out, which here is shorter than
// the device is held.
TEST_F(NetconfSubagentNodeTest, ARequestSlowerThanTheCommandTimeoutButWithinItsOwnIsAnswered)
{
   // Retention is 0 here, unlike the 30 of the test above, so that the metric read depends on the
   // held device and not on a kept reply.
   ExecuteSQL(L"INSERT INTO netconf_queries (id,guid,name,description,datastore,filter_type,filter,cache_retention_time,request_timeout,flags) "
              L"VALUES (1,'3a7c1d4e-9f00-4b6e-8a55-0c2d9e1f7b02','running','',1,0,NULL,0,15000,0)");
   LoadNetconfQueryDefinitions();
   uint32_t commandTimeout = g_agentCommandTimeout;
   // The times are chosen to lie apart: command time-out 500 ms, device held for 2 s, request
   // time-out 15000 ms. A server that waited only its command time-out would give up about 1.5 s
   // before the release.
   g_agentCommandTimeout = 500;
   struct Case
   {
      const char *name;
      std::function<bool()> answered;
   };
   const Case cases[] = {
       {"an RPC batch",
        [&]
        {
           const char *requests[] = {"<get-config><source><running/></source></get-config>"};
           char *replies[1] = {nullptr};
           uint32_t error = 12345;
           int count = ExecuteNetconfRpcBatch(device.get(), 1, requests, replies, 15000, &error);
           bool done = (error == ERR_SUCCESS) && (count == 1) && (replies[0] != nullptr) && (strstr(replies[0], "eth0") != nullptr);
           MemFree(replies[0]);
           return done;
        }},
       {"a metric read",
        [&]
        {
           wchar_t value[256] = L"";
           return (device->getMetricFromNetconf(L"running:/data/interfaces/interface/name", value, 256) == DCE_SUCCESS) &&
                  (wcscmp(value, L"eth0") == 0);
        }},
   };
   for (const Case &c : cases)
   {
      netconfd->hold();
      // The release has to come from another thread, because the request below blocks this one
      // until the device answers.
      std::thread releaser([this] {
         std::this_thread::sleep_for(std::chrono::seconds(2));
         netconfd->release();
      });
      bool answered = c.answered();
      // Joined before the next round, so a late release can't undo the next hold.
      releaser.join();
      EXPECT_TRUE(answered) << c.name << "\n" << netconfd->log();
   }
   // The time-out is global. The loop uses EXPECT and not ASSERT, so a failed case still gets here
   // and later tests see the old value.
   g_agentCommandTimeout = commandTimeout;
}
