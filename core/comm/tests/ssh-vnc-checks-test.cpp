// SSH and VNC checks through the test agent as proxy, which really logs in
// to the throw-away sshd on 127.0.0.1 with its key, and the searches over
// the zone's stored ports and SSH credentials of a database made by the
// creation script (a SQLite file, then the PostgreSQL test server).
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "sshd-peer.h"
#include "test-agent-ssh-checks.h"
#include "test-agent.h"

#include <ovcore-nodes-ssh-vnc.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-credentials.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{
const uint32_t SSH_KEY_ID = 7;

class SshVncCheckTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      REQUIRE_SSHD_PEER();
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ExecuteSQL(L"DELETE FROM ssh_credentials");
      ExecuteSQL(L"DELETE FROM well_known_ports");
      // The server's default: a login to sshd through the agent may take
      // longer than the least command time-out on a busy machine.
      g_agentCommandTimeout = 4000;
      agent.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
      agent.config().options["vnc:127.0.0.1:5900"] = "10";
      agent.config().options["vnc:127.0.0.1:5901"] = "0";
      ASSERT_TRUE(agent.start());
      proxy = Insert(std::make_shared<Node>(L"proxy", InetAddress::LOOPBACK, 0));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->setAgentPort(agent.port());
      ClearTestAgentSshChecks();
   }
   void TearDown() override
   {
      ExecuteSQL(L"DELETE FROM ssh_credentials");
      ExecuteSQL(L"DELETE FROM well_known_ports");
      LoadWellKnownPorts();
      proxy.reset();
      ResetObjectStore();
   }

   std::wstring user() const { return SshdPeer::get().user(); }
   uint16_t sshPort() const { return SshdPeer::get().port(); }

   TestAgent agent;
   std::shared_ptr<Node> proxy;
};

void StoreCredential(int id, const std::wstring &login, const std::wstring &password, uint32_t keyId)
{
   ExecuteSQL((L"INSERT INTO ssh_credentials (zone_uin,id,login,password,key_id) VALUES (0," + std::to_wstring(id) + L",'" + login +
               L"','" + password + L"'," + std::to_wstring(keyId) + L")")
                  .c_str());
}

void StorePort(const wchar_t *tag, int id, uint16_t port)
{
   ExecuteSQL((L"INSERT INTO well_known_ports (tag,zone,id,port) VALUES ('" + std::wstring(tag) + L"',0," + std::to_wstring(id) + L"," +
               std::to_wstring(port) + L")")
                  .c_str());
}
} // namespace

TEST_F(SshVncCheckTest, EachCheckLogsInThroughTheProxyAgent)
{
   InetAddress target = InetAddress::LOOPBACK;
   struct Case
   {
      const char *what;
      uint32_t keyId;
      bool ok;
   };
   for (const Case &c : {Case{"the key logs in", SSH_KEY_ID, true}, Case{"no key and a wrong password", 0, false}})
   {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(SSHCheckConnection(proxy.get(), target, sshPort(), user().c_str(), L"", c.keyId), c.ok);
      EXPECT_EQ(SSHCheckCommandMode(proxy.get(), target, sshPort(), user().c_str(), L"", c.keyId, nullptr, nullptr), c.ok);
      // The shell prompt of sshd's user ends in "$".
      EXPECT_EQ(SSHCheckShellChannel(proxy.get(), target, sshPort(), user().c_str(), L"", c.keyId, "", nullptr), c.ok);
   }
   EXPECT_FALSE(SSHCheckCommandMode(proxy.get(), target, sshPort(), user().c_str(), L"", SSH_KEY_ID, "echo other", "orvane_test_12345"));
   EXPECT_FALSE(SSHCheckConnection(proxy->getId() + 1000, target, sshPort(), user().c_str(), L"", SSH_KEY_ID)) << "no proxy node";

   std::vector<TestAgentSshCheck> checks = TestAgentSshChecks();
   ASSERT_GE(checks.size(), 3u);
   EXPECT_EQ(checks[0].target, L"127.0.0.1:" + std::to_wstring(sshPort()));
   EXPECT_EQ(checks[1].metric, L"SSH.CheckCommandMode");
   EXPECT_EQ(checks[2].metric, L"SSH.CheckShellChannel");
}

// Quotes, commas and parentheses stay inside the quoted arguments: the
// agent reads back exactly the login and password sent, and the login
// still works.
TEST_F(SshVncCheckTest, QuotesCommasAndParenthesesInCredentialsReachTheAgentIntact)
{
   const wchar_t *passwords[] = {L"pa\"ss", L"a,b", L"x)y(", L"\"),\"", L""};
   for (const wchar_t *password : passwords)
   {
      ClearTestAgentSshChecks();
      EXPECT_TRUE(SSHCheckConnection(proxy.get(), InetAddress::LOOPBACK, sshPort(), user().c_str(), password, SSH_KEY_ID));
      std::vector<TestAgentSshCheck> checks = TestAgentSshChecks();
      ASSERT_EQ(checks.size(), 1u);
      EXPECT_EQ(checks[0].password, password);
      EXPECT_EQ(checks[0].login, user());
   }
}

// A password never goes to a proxy agent reached in clear over the network.
TEST_F(SshVncCheckTest, PasswordsAreNotSentToAProxyAgentInClear)
{
   // This host's end of a veth pair of the test's own is a link beside loopback.
   NetworkNamespace own("ovvnc", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress external = own.hostEnd();
   TestAgent remote;
   remote.config().listenAddress = external.getAddressV4();
   remote.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
   ASSERT_TRUE(remote.start());
   auto remoteProxy = Insert(std::make_shared<Node>(L"remote-proxy", external, 0));
   remoteProxy->setCapabilities(NC_IS_NATIVE_AGENT);
   remoteProxy->setAgentPort(remote.port());

   EXPECT_FALSE(SSHCheckConnection(remoteProxy.get(), InetAddress::LOOPBACK, sshPort(), user().c_str(), L"secret", SSH_KEY_ID));
   EXPECT_TRUE(TestAgentSshChecks().empty());
   EXPECT_TRUE(SSHCheckConnection(remoteProxy.get(), InetAddress::LOOPBACK, sshPort(), user().c_str(), L"", SSH_KEY_ID))
       << "a key alone may go";
}

TEST_F(SshVncCheckTest, VncLooksAtTheFirstCharacterOfTheReply)
{
   EXPECT_TRUE(VNCCheckConnection(proxy.get(), InetAddress::LOOPBACK, 5900)) << "reply \"10\"";
   EXPECT_FALSE(VNCCheckConnection(proxy.get(), InetAddress::LOOPBACK, 5901)) << "reply \"0\"";
   EXPECT_FALSE(VNCCheckConnection(proxy.get(), InetAddress::LOOPBACK, 5902)) << "no server";

   StorePort(L"vnc", 1, 5901);
   StorePort(L"vnc", 2, 5900);
   LoadWellKnownPorts();
   uint16_t port = 0;
   EXPECT_TRUE(VNCCheckCommSettings(proxy->getId(), InetAddress::LOOPBACK, 0, &port));
   EXPECT_EQ(port, 5900);
   EXPECT_FALSE(VNCCheckCommSettings(proxy->getId() + 1000, InetAddress::LOOPBACK, 0, &port)) << "no proxy node";
}

// Two ports and three credentials: port by port, each credential in turn,
// stopping at the first login that works, so at most six logins.
TEST_F(SshVncCheckTest, TheSearchTriesPortsThenCredentialsAndStopsAtTheFirstLogin)
{
   uint16_t closedPort = static_cast<uint16_t>(sshPort() + 1000);
   StorePort(L"ssh", 1, closedPort);
   StorePort(L"ssh", 2, sshPort());
   LoadWellKnownPorts();
   StoreCredential(1, L"nobody", L"wrong", 0);
   StoreCredential(2, user(), L"wrong", 0);
   StoreCredential(3, user(), L"", SSH_KEY_ID);

   SSHCredentials found = {};
   uint16_t port = 0;
   ASSERT_TRUE(SSHCheckCommSettings(proxy->getId(), InetAddress::LOOPBACK, 0, &found, &port));
   EXPECT_EQ(port, sshPort());
   EXPECT_EQ(std::wstring(found.login), user());
   EXPECT_EQ(found.keyId, SSH_KEY_ID);
   std::vector<TestAgentSshCheck> checks = TestAgentSshChecks();
   ASSERT_EQ(checks.size(), 6u);
   EXPECT_EQ(checks[0].target, L"127.0.0.1:" + std::to_wstring(closedPort));
   EXPECT_EQ(checks[3].target, L"127.0.0.1:" + std::to_wstring(sshPort()));

   ClearTestAgentSshChecks();
   ExecuteSQL(L"DELETE FROM ssh_credentials WHERE id=1");
   ExecuteSQL(L"UPDATE ssh_credentials SET id=0 WHERE id=3");
   ASSERT_TRUE(SSHCheckCommSettings(proxy->getId(), InetAddress::LOOPBACK, 0, nullptr, nullptr)) << "outputs may be null";
   EXPECT_EQ(TestAgentSshChecks().size(), 3u) << "the working credential first on the second port";

   ExecuteSQL(L"DELETE FROM ssh_credentials");
   EXPECT_FALSE(SSHCheckCommSettings(proxy->getId(), InetAddress::LOOPBACK, 0, &found, &port)) << "no credentials";
}
