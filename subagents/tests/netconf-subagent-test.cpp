// netconf.ovs in the test agent, reached by the server side of the agent
// link with commands 543 and 544: a real netconfd behind the test sshd's
// "netconf" subsystem, its documents compared with what ncclient reads, and
// the SSH key fetched from the server over command 427; unloading while a
// request waits for that key, and a request left unanswered, which fails
// its test without taking the others down.
#include "agent-test-fixture.h"
#include "netconfd-peer.h"
#include "private-sshd.h"
#include "test-agent-subagents.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovnetconf.h>
#include <ovsrv-agent-errors.h>
#include <ovthread.h>
#include <wait-until.h>

#include <gtest/gtest-spi.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
const uint32_t TEST_KEY_ID = 7;

std::string FileText(const std::string &path)
{
   std::ifstream file(path);
   std::ostringstream text;
   text << file.rdbuf();
   return text.str();
}

std::string EnvValue(const std::string &name)
{
   std::ifstream file(getenv("ORVANE_TEST_SSH_ENV"));
   for (std::string line; std::getline(file, line);)
      if (line.compare(0, name.size() + 1, name + "=") == 0)
         return line.substr(name.size() + 1);
   return std::string();
}

// The server side: answers the agent's key requests with the test key.
class KeyServingConnection : public AgentConnection
{
 public:
   using AgentConnection::AgentConnection;
   std::atomic<int> keyRequests{ 0 };
   // While keys are held, key requests are answered only once keysReleased
   // is set (or after 20 s).
   std::atomic<bool> keysHeld{ false };
   Condition keysReleased{ true };

 protected:
   void getSshKeys(OVCPMessage *request, OVCPMessage *response) override
   {
      keyRequests++;
      if (keysHeld)
         keysReleased.wait(20000);
      if (request->getFieldAsUInt32(VID_SSH_KEY_ID) != TEST_KEY_ID)
      {
         response->setField(VID_RCC, static_cast<uint32_t>(ERR_INVALID_SSH_KEY));
         return;
      }
      std::string keyFile = SshdPeer::get().keyFile();
      response->setFieldFromUtf8String(VID_PRIVATE_KEY, FileText(keyFile).c_str());
      response->setFieldFromUtf8String(VID_PUBLIC_KEY, FileText(keyFile + ".pub").c_str());
      response->setField(VID_RCC, static_cast<uint32_t>(ERR_SUCCESS));
   }
};

class NetconfSubagentTest : public AgentLinkTest
{
 protected:
   std::unique_ptr<NetconfdPeer> netconfd;
   TestAgentSubagents subagents{ agent };
   std::string defaultSocket;
   std::shared_ptr<KeyServingConnection> conn;

   NetconfSubagentTest() : AgentLinkTest(L"netconf") {}

   void TearDown() override
   {
      subagents.unload();
      AgentLinkTest::TearDown();
      if (!defaultSocket.empty())
         unlink(defaultSocket.c_str());
   }

   void SetUp() override
   {
      AgentLinkTest::SetUp();
      ASSERT_TRUE(UsePrivateSshd());
   }

   void start(const std::string &knownHosts)
   {
      REQUIRE_SSHD_PEER();
      ASSERT_EQ(NetconfdPeer::missing(), "");
      netconfd = std::make_unique<NetconfdPeer>();
      ASSERT_TRUE(netconfd->ready());
      defaultSocket = EnvValue("ORVANE_TEST_SSH_DIR") + "/netconf-default.sock";
      unlink(defaultSocket.c_str());
      ASSERT_EQ(symlink(netconfd->socket().c_str(), defaultSocket.c_str()), 0);

      std::string ini = "[NETCONF]\nKnownHostsFile = " + knownHosts + "\nSessionIdleTimeout = 1\n";
      std::string error;
      ASSERT_TRUE(subagents.load({ SUBAGENT_DIR "/netconf.ovs" }, ini, &error)) << error;
      subagents.takeOver({ CMD_NETCONF_GET, CMD_NETCONF_EXECUTE_RPC });
      startAgent();
      conn = connectToAgent<KeyServingConnection>();
      ASSERT_TRUE(conn->isConnected());
      // A request opens an SSH session to the device: on a small busy
      // machine that takes far longer than the connection's default 5 s.
      // The wait outlasts the agent's own bound on a request (60 s), so a
      // device that stalls shows as the agent's error, not as no reply.
      conn->setCommandTimeout(150000);
   }

   // A request to the test sshd's device; fill adds the command's fields.
   std::unique_ptr<OVCPMessage> request(uint16_t code, const std::function<void(OVCPMessage &)> &fill, uint32_t keyId = TEST_KEY_ID,
                                        const char *password = "")
   {
      OVCPMessage msg(code, 0, conn->getProtocolVersion());
      msg.setField(VID_IP_ADDRESS, loopback());
      msg.setField(VID_PORT, SshdPeer::get().port());
      msg.setField(VID_USER_NAME, SshdPeer::get().user().c_str());
      msg.setFieldFromUtf8String(VID_PASSWORD, password);
      msg.setField(VID_SSH_KEY_ID, keyId);
      fill(msg);
      std::unique_ptr<OVCPMessage> reply(conn->customRequest(&msg));
      if (reply == nullptr)
      {
         // The test's own expectations then fail on this reply instead of
         // the whole binary dying on a null one.
         ADD_FAILURE() << "no reply within the command time-out";
         reply = std::make_unique<OVCPMessage>(CMD_REQUEST_COMPLETED, msg.getId(), conn->getProtocolVersion());
         reply->setField(VID_RCC, static_cast<uint32_t>(ERR_REQUEST_TIMEOUT));
      }
      return reply;
   }

   std::unique_ptr<OVCPMessage> getConfig(const std::vector<std::string> &xpaths, uint32_t retention, uint32_t keyId = TEST_KEY_ID,
                                          const char *password = "")
   {
      return request(
          CMD_NETCONF_GET,
          [&](OVCPMessage &msg)
          {
             msg.setField(VID_RETENTION_TIME, retention);
             msg.setField(VID_NETCONF_DATASTORE, static_cast<uint16_t>(1));
             msg.setField(VID_NETCONF_FILTER_TYPE, static_cast<uint16_t>(0));
             msg.setField(VID_NUM_PARAMETERS, static_cast<uint32_t>(xpaths.size()));
             for (size_t i = 0; i < xpaths.size(); i++)
                msg.setFieldFromUtf8String(VID_LIST_BASE + static_cast<uint32_t>(i), xpaths[i].c_str());
          },
          keyId, password);
   }

   static std::map<std::string, std::string> pairs(const OVCPMessage &reply)
   {
      std::map<std::string, std::string> result;
      int count = ReadListCount(reply, VID_NUM_PARAMETERS);
      for (int i = 0; i < count; i++)
      {
         char *xpath = reply.getFieldAsUtf8String(VID_LIST_BASE + 2 * i);
         char *value = reply.getFieldAsUtf8String(VID_LIST_BASE + 2 * i + 1);
         if (xpath != nullptr && value != nullptr)
            result[xpath] = value;
         MemFree(xpath);
         MemFree(value);
      }
      return result;
   }
};

TEST_F(NetconfSubagentTest, DocumentsMatchNcclientAndAreCachedPerCredentials)
{
   start(EnvValue("ORVANE_TEST_SSH_KNOWN_HOSTS"));
   const std::vector<std::string> xpaths = { "/data/interfaces/interface/name", "/data/interfaces/interface/description",
                                             "count(/data/interfaces/interface)", "/data/nothing", "/data/[" };
   std::unique_ptr<OVCPMessage> reply = getConfig(xpaths, 3600);
   ASSERT_NE(reply, nullptr);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_SUCCESS);
   EXPECT_EQ(conn->keyRequests.load(), 1);

   // The same expressions over ncclient's view of the datastore.
   pugi::xml_document reference;
   ASSERT_TRUE(reference.load_string(netconfd->datastore("running").c_str()));
   pugi::xml_node data = reference.first_child();
   std::map<std::string, std::string> expected;
   for (const std::string &xpath : xpaths)
   {
      String value = NETCONF_GetValueByXPath(data.parent(), xpath.c_str());
      if (!value.isEmpty())
      {
         char *utf8 = value.getUTF8String();
         expected[xpath] = utf8;
         MemFree(utf8);
      }
   }
   ASSERT_EQ(expected.size(), 3u);
   EXPECT_EQ(expected["/data/interfaces/interface/name"], "eth0");
   EXPECT_EQ(pairs(*reply), expected);

   // Within the retention: the cached document, no device request.
   reply = getConfig(xpaths, 3600);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_SUCCESS);
   EXPECT_EQ(pairs(*reply), expected);
   EXPECT_TRUE(waitForDebugLine(L"QueryNetconfDocument: using cached document"));
   // Retention 0 refreshes, on the pooled session.
   reply = getConfig(xpaths, 0);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_SUCCESS);
   EXPECT_TRUE(waitForDebugLine(L"AcquireSession: acquired existing session"));

   // Other credentials never read the cached document: without the key the
   // password is tried, and the test sshd takes none.
   reply = getConfig(xpaths, 3600, 0, "wrong");
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_REMOTE_CONNECT_FAILED);
   EXPECT_EQ(ReadListCount(*reply, VID_NUM_PARAMETERS), 0);
   for (const std::wstring &line : debugLines())
      EXPECT_EQ(line.find(L"wrong"), std::wstring::npos) << "a password reached the log";

   // Operational state through get, and a malformed request refused unsent.
   reply = request(CMD_NETCONF_GET, [](OVCPMessage &msg) { msg.setField(VID_NETCONF_DATASTORE, static_cast<uint16_t>(0)); });
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_SUCCESS);
   reply = request(CMD_NETCONF_GET, [](OVCPMessage &msg) { msg.setField(VID_NETCONF_DATASTORE, static_cast<uint16_t>(4)); });
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_MALFORMED_COMMAND);
   reply = request(CMD_NETCONF_GET, [](OVCPMessage &msg) { msg.setField(VID_NETCONF_FILTER_TYPE, static_cast<uint16_t>(3)); });
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_MALFORMED_COMMAND);

   // Idle sessions go at the housekeeper's next run.
   EXPECT_TRUE(waitForDebugLine(L"removed by housekeeper", 45000));
}

TEST_F(NetconfSubagentTest, RawRpcSequenceStopsAtTheFirstError)
{
   start(EnvValue("ORVANE_TEST_SSH_KNOWN_HOSTS"));
   auto rpcs = [&](std::vector<const char *> list)
   {
      return request(CMD_NETCONF_EXECUTE_RPC,
                     [&](OVCPMessage &msg)
                     {
                        msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(list.size()));
                        for (size_t i = 0; i < list.size(); i++)
                           msg.setFieldFromUtf8String(VID_LIST_BASE + static_cast<uint32_t>(i), list[i]);
                     });
   };
   std::unique_ptr<OVCPMessage> reply = rpcs({ "<get-config><source><running/></source></get-config>",
                                               "<get-config><source><nowhere/></source></get-config>",
                                               "<get-config><source><running/></source></get-config>" });
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_SUCCESS);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   char *first = reply->getFieldAsUtf8String(VID_LIST_BASE);
   char *second = reply->getFieldAsUtf8String(VID_LIST_BASE + 1);
   EXPECT_NE(strstr(first, "eth0"), nullptr);
   EXPECT_NE(strstr(second, "rpc-error"), nullptr);
   MemFree(first);
   MemFree(second);
   EXPECT_TRUE(waitForDebugLine(L"(invalidated)"));

   reply = rpcs({});
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_MALFORMED_COMMAND);
   reply = rpcs({ "<get-config><source><running/></source></get-config>", "" });
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_MALFORMED_COMMAND);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
}

TEST_F(NetconfSubagentTest, UnknownHostKeyAndScreenedAddressesAreRefused)
{
   TempFolder folder("netconf-known-hosts");
   std::ofstream(folder.file("known_hosts")) << "";
   start(folder.file("known_hosts"));
   std::unique_ptr<OVCPMessage> reply = getConfig({ "/data/interfaces/interface/name" }, 0);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_REMOTE_CONNECT_FAILED);
   EXPECT_TRUE(waitForDebugLine(L"host key of 127.0.0.1"));

   for (const wchar_t *host : { L"127.0.0.1", L"169.254.1.1", L"224.0.0.1", L"0.0.0.0" })
   {
      SCOPED_TRACE(host);
      std::wstring metricArgs = L"(" + std::wstring(host) + L"," + SshdPeer::get().user() + L",x)";
      wchar_t value[256] = L"";
      EXPECT_EQ(conn->getParameter((L"NETCONF.CheckConnection" + metricArgs).c_str(), value, 256), ERR_SUCCESS);
      EXPECT_STREQ(value, L"0");
      StringList *list = nullptr;
      EXPECT_EQ(conn->getList((L"NETCONF.Capabilities" + metricArgs).c_str(), &list), ERR_INTERNAL_ERROR);
      delete list;
   }
   // Refused before any connection was tried.
   for (const std::wstring &line : debugLines())
      EXPECT_EQ(line.find(L"failed to establish NETCONF session"), std::wstring::npos);
}
// A request still waiting for its key when the subagents are unloaded is
// served to its end first, and the key that comes afterwards finds no
// subagent to use it.
TEST_F(NetconfSubagentTest, UnloadingWaitsForTheRequestsBeingServed)
{
   start(EnvValue("ORVANE_TEST_SSH_KNOWN_HOSTS"));
   conn->keysHeld = true;
   std::unique_ptr<OVCPMessage> reply;
   std::thread requester([&] { reply = getConfig({ "/data/interfaces/interface/name" }, 0); });
   bool asked = WaitUntil([&] { return conn->keyRequests.load() > 0; }, 20000);
   if (asked)
      subagents.unload();
   conn->keysReleased.set();
   requester.join();
   ASSERT_TRUE(asked);
   ASSERT_NE(reply, nullptr);
   EXPECT_NE(reply->getFieldAsUInt32(VID_RCC), ERR_SUCCESS) << "served with a key that came after unloading";
}

// A request the agent does not answer (it is gone) fails the test that
// made it and leaves a reply to read.
TEST_F(NetconfSubagentTest, ARequestLeftUnansweredFailsItsTestWithoutACrash)
{
   start(EnvValue("ORVANE_TEST_SSH_KNOWN_HOSTS"));
   agent.stop();
   conn->setCommandTimeout(1000);
   testing::TestPartResultArray failures;
   std::unique_ptr<OVCPMessage> reply;
   {
      testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      reply = getConfig({ "/data/interfaces/interface/name" }, 0);
   }
   EXPECT_EQ(failures.size(), 1);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_REQUEST_TIMEOUT);
}
} // namespace
