// A driver's device context on nodes of an empty object store: the protocols
// a node offers, its SNMP transport, the interactive session on the device
// console of the throw-away sshd (device-console.sh) and single SSH commands
// on its shell, both through the test agent on 127.0.0.1 as the node's SSH
// proxy, and NETCONF batches through it as the node's NETCONF proxy.
#include "../config-internal.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "process-agent-pool.h"
#include "sshd-peer.h"
#include "test-agent.h"

#include <ovcore-comm-device-context.h>
#include <ovcore-kernel-configvars.h>

#include <ovbytestream.h>
#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <ovsrvagent.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <csignal>
#include <cstring>
#include <string>

namespace
{
const uint32_t SSH_KEY_ID = 1;
const wchar_t ENABLE_PASSWORD[] = L"s3cret";
const int ENCRYPTION_PREFERRED = 2; // the agent link's policy code

// A switch's command line: privileged mode behind "enable", paging turned
// off once the session is ready.
class ConsoleDriver : public NetworkDeviceDriver
{
 public:
   const char *promptPattern = nullptr;
   uint32_t connectTimeout = 10000;

   void getSSHDriverHints(SSHDriverHints *hints) const override
   {
      hints->enableCommand = "enable";
      hints->enablePromptPattern = "[Pp]assword:\\s*$";
      hints->paginationDisableCommand = "terminal length 0";
      if (promptPattern != nullptr)
         hints->promptPattern = promptPattern;
      hints->connectTimeout = connectTimeout;
   }
};

// On loopback, so that the SNMP transport made for it, a socket connected
// to its address, needs no route that the machine may lack.
std::shared_ptr<Node> NodeWith(uint64_t capabilities, uint32_t flags)
{
   auto node = std::make_shared<Node>(L"switch", InetAddress::LOOPBACK, 0);
   node->setCapabilities(capabilities);
   node->updateFlags(flags, flags);
   return node;
}

std::vector<std::wstring> Lines(StringList *list)
{
   std::vector<std::wstring> lines;
   for (const wchar_t *line : *list)
   {
      std::wstring text(line);
      if (!text.empty() && (text.back() == L'\r'))
         text.pop_back();
      lines.push_back(text);
   }
   delete list;
   return lines;
}

class DeviceContextTest : public testing::Test
{
 protected:
   TestAgent agent;
   ConsoleDriver driver;
   std::shared_ptr<Node> proxy;
   std::shared_ptr<Node> device;

   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); // no per-object tables: no database
      // Read by every agent connection; without a database only the cache answers.
      ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
      g_agentConnectionThreadPool = ProcessAgentPool();
      // The server's default: a login to sshd through the agent may take
      // longer than the least command time-out on a busy machine.
      g_agentCommandTimeout = 4000;
      agent.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
      ASSERT_TRUE(agent.start());
      proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"127.0.0.1"), 0));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->setAgentPort(agent.port());
      device = Insert(std::make_shared<Node>(L"switch", Address(L"127.0.0.1"), 0));
      device->setCapabilities(NC_IS_SSH | NC_SSH_INTERACTIVE_CHANNEL | NC_SSH_COMMAND_CHANNEL);
      device->setProxy(ProxyKind::SSH, proxy->getId());
      device->setSshPort(SshdPeer::get().consolePort());
      device->setSshCredentials(SshdPeer::get().user().c_str(), ENABLE_PASSWORD);
      device->setSshKeyId(SSH_KEY_ID);
      device->setDriver(&driver);
   }

   void TearDown() override
   {
      proxy.reset();
      device.reset();
      ResetObjectStore();
      agent.stop();
   }

   static std::vector<std::wstring> deviceHistory(SSHInteractiveChannel &channel)
   {
      EXPECT_TRUE(channel.execute("show history"));
      return Lines(channel.parseOutput("show history"));
   }
};
} // namespace

TEST(NodeDeviceContext, ProtocolsFollowTheNodeCapabilitiesAndNetconfAlsoItsFlags)
{
   struct Case
   {
      uint64_t capabilities;
      uint32_t flags;
      bool snmp, sshCommand, sshInteractive, netconf;
   } cases[] = {
       {0, 0, false, false, false, false},
       {NC_IS_SNMP, NF_DISABLE_SSH, true, false, false, false},
       {NC_SSH_COMMAND_CHANNEL | NC_SSH_INTERACTIVE_CHANNEL, NF_DISABLE_SSH, false, true, true, false},
       {NC_IS_NETCONF, 0, false, false, false, true},
       {NC_IS_NETCONF, NF_DISABLE_SSH, false, false, false, false},
       {NC_IS_NETCONF, NF_DISABLE_NETCONF, false, false, false, false},
   };
   for (const Case &c : cases)
   {
      NodeDeviceContext context(NodeWith(c.capabilities, c.flags), nullptr);
      SCOPED_TRACE(testing::Message() << std::hex << c.capabilities << "/" << c.flags);
      EXPECT_EQ(c.snmp, context.isSNMPAvailable());
      EXPECT_EQ(c.sshCommand, context.isSSHCommandChannelAvailable());
      EXPECT_EQ(c.sshInteractive, context.isSSHInteractiveChannelAvailable());
      EXPECT_EQ(c.netconf, context.isNETCONFAvailable());
   }
}

// A given transport is the caller's; one the context made is kept for every
// later request and deleted with the context.
TEST(NodeDeviceContext, TransportIsTheGivenOneOrMadeOnceFromTheNodeSettings)
{
   auto given = reinterpret_cast<SNMP_Transport *>(0x1000);
   EXPECT_EQ(given, NodeDeviceContext(NodeWith(NC_IS_SNMP, 0), given).getSNMPTransport());

   NodeDeviceContext context(NodeWith(NC_IS_SNMP, 0), nullptr);
   SNMP_Transport *made = context.getSNMPTransport();
   ASSERT_NE(nullptr, made);
   EXPECT_EQ(made, context.getSNMPTransport());
}

// Privileged mode takes the node's SSH password as the enable password; a
// wrong one still gives the session, unprivileged. Either way the session is
// kept: the device sees the commands of one session.
TEST_F(DeviceContextTest, EnablePromptIsAnsweredWithTheNodePassword)
{
   REQUIRE_SSHD_PEER();
   struct Case
   {
      const wchar_t *password;
      bool privileged;
   } cases[] = {{ENABLE_PASSWORD, true}, {L"wrong", false}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.privileged);
      device->setSshCredentials(SshdPeer::get().user().c_str(), c.password);
      LogCapture log;
      NodeDeviceContext context(device, nullptr);
      SSHInteractiveChannel *channel = context.getInteractiveSSH();
      ASSERT_NE(nullptr, channel);
      EXPECT_EQ(c.privileged, channel->isPrivileged());
      EXPECT_EQ(channel, context.getInteractiveSSH());
      EXPECT_EQ((std::vector<std::wstring>{L"enable", L"terminal length 0", L"show history"}), deviceHistory(*channel));
      EXPECT_EQ(!c.privileged,
                log.contains(L"NodeDeviceContext: privilege escalation on switch [" + std::to_wstring(device->getId()) + L"] failed"))
          << log.dump();
   }
}

// A device that never shows its prompt gives no session, and the next
// request tries a new one.
TEST_F(DeviceContextTest, NoPromptGivesNoSessionAndTheNextRequestTriesAgain)
{
   REQUIRE_SSHD_PEER();
   driver.promptPattern = "never-shown>$";
   driver.connectTimeout = 500;
   LogCapture log;
   NodeDeviceContext context(device, nullptr);
   EXPECT_EQ(nullptr, context.getInteractiveSSH());
   EXPECT_EQ(nullptr, context.getInteractiveSSH());
   EXPECT_EQ(2u, log.count(L"NodeDeviceContext: timeout waiting for initial prompt from switch")) << log.dump();
}

TEST_F(DeviceContextTest, SessionNeedsAnSSHProxy)
{
   device->setProxy(ProxyKind::SSH, 0);
   LogCapture log;
   NodeDeviceContext context(device, nullptr);
   EXPECT_EQ(nullptr, context.getInteractiveSSH());
   EXPECT_TRUE(log.contains(L"NodeDeviceContext: cannot open SSH channel to switch")) << log.dump();
}

// Each command goes through a connection of its own to the proxy's agent,
// with the node's address, port and key.
TEST_F(DeviceContextTest, SSHCommandOutputIsAppended)
{
   REQUIRE_SSHD_PEER();
   device->setSshPort(SshdPeer::get().port());
   NodeDeviceContext context(device, nullptr);
   ByteStream output;
   output.write("> ", 2);
   ASSERT_TRUE(context.executeSSHCommand("echo one; echo two", &output));
   ASSERT_TRUE(context.executeSSHCommand("echo three", &output));
   EXPECT_EQ("> one\ntwo\nthree\n", std::string(reinterpret_cast<const char *>(output.buffer()), output.size()));
   EXPECT_EQ(2u, agent.countReceived(CMD_EXECUTE_SSH_COMMAND));
}

TEST_F(DeviceContextTest, SSHCommandFailuresAreLoggedAndFalse)
{
   REQUIRE_SSHD_PEER();
   auto silent = Insert(std::make_shared<Node>(L"silent", Address(L"127.0.0.1"), 0));
   silent->setAgentPort(1);
   struct Case
   {
      const char *what;
      uint32_t proxyId;
      uint32_t keyId;
      std::wstring line;
   } cases[] = {
       {"no proxy", 0, SSH_KEY_ID, L"SSH proxy node [0] not found"},
       {"proxy agent down", silent->getId(), SSH_KEY_ID,
        L"cannot connect to SSH proxy node silent [" + std::to_wstring(silent->getId()) + L"]"},
       {"device refuses the login", proxy->getId(), 0, L"command execution failed (" + std::to_wstring(ERR_AUTH_FAILED) + L": "},
   };
   device->setSshPort(SshdPeer::get().port());
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      device->setProxy(ProxyKind::SSH, c.proxyId);
      device->setSshKeyId(c.keyId);
      LogCapture log;
      ByteStream output;
      EXPECT_FALSE(NodeDeviceContext(device, nullptr).executeSSHCommand("echo never", &output));
      EXPECT_EQ(0u, output.size());
      EXPECT_TRUE(log.contains(L"NodeDeviceContext::executeSSHCommand(switch [" + std::to_wstring(device->getId()) + L"]): " + c.line))
          << log.dump();
      EXPECT_FALSE(log.contains(ENABLE_PASSWORD)) << log.dump();
   }
}

// NETCONF batches through the test agent as the node's NETCONF proxy: a
// malformed RPC gets the device's error reply and ends the batch, which is
// logged as running short; without its proxy node nothing runs.
TEST_F(DeviceContextTest, NetconfBatchThatRunsShortIsLogged)
{
   agent.config().options["netconf.127.0.0.1.capabilities"] = "urn:ietf:params:netconf:base:1.0";
   device->setCapabilities(NC_IS_NETCONF);
   device->setProxy(ProxyKind::NETCONF, proxy->getId());
   const std::wstring prefix = L"NodeDeviceContext::executeNETCONFRequests(switch [" + std::to_wstring(device->getId()) + L"]): ";
   const char *requests[] = {"<rpc><get-config><source>", "<rpc><get/></rpc>"};
   char *responses[2];
   {
      LogCapture log;
      EXPECT_EQ(1, NodeDeviceContext(device, nullptr).executeNETCONFRequests(1, &requests[1], responses, 1000));
      ASSERT_NE(nullptr, responses[0]);
      EXPECT_STREQ("<rpc-reply><rpc><get/></rpc></rpc-reply>", responses[0]);
      MemFree(responses[0]);
      EXPECT_FALSE(log.contains(prefix)) << log.dump();
   }
   {
      LogCapture log;
      EXPECT_EQ(1, NodeDeviceContext(device, nullptr).executeNETCONFRequests(2, requests, responses, 1000));
      ASSERT_NE(nullptr, responses[0]);
      EXPECT_NE(nullptr, strstr(responses[0], "malformed-message")) << responses[0];
      EXPECT_EQ(nullptr, responses[1]);
      MemFree(responses[0]);
      EXPECT_TRUE(log.contains(prefix + L"1 of 2 RPCs executed (agent error 0: Success)")) << log.dump();
      EXPECT_FALSE(log.contains(ENABLE_PASSWORD)) << log.dump();
   }
   device->setProxy(ProxyKind::NETCONF, proxy->getId() + 1000);
   LogCapture log;
   responses[0] = reinterpret_cast<char *>(0x1);
   EXPECT_EQ(-1, NodeDeviceContext(device, nullptr).executeNETCONFRequests(1, requests, responses, 1000));
   EXPECT_EQ(nullptr, responses[0]);
   EXPECT_TRUE(log.contains(prefix + L"0 of 1 RPCs executed (agent error 910: Connect failed)")) << log.dump();
}

// Passwords go only where the network cannot read them: a proxy agent
// reached in clear on another interface gets neither the SSH command nor
// the session, and no log line holds the password.
TEST_F(DeviceContextTest, PasswordsGoOnlyOverLoopbackOrEncryptedLinks)
{
   REQUIRE_SSHD_PEER();
   // This host's end of a veth pair of the test's own is the other interface.
   NetworkNamespace other("ovdctx", PeerNetwork());
   if (!other.unavailable().empty())
      GTEST_SKIP() << other.unavailable();
   InetAddress external = other.hostEnd();
   TestAgent remote;
   remote.config().listenAddress = external.getAddressV4();
   remote.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
   ASSERT_TRUE(remote.start());

   EVP_PKEY *serverKey = RSAGenerateKey(2048);
   struct Case
   {
      const char *what;
      InetAddress address;
      uint16_t port;
      bool encrypted;
      bool carries;
   } cases[] = {
       {"loopback in clear", Address(L"127.0.0.1"), agent.port(), false, true},
       {"other interface in clear", external, remote.port(), false, false},
       {"other interface encrypted", external, remote.port(), true, true},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      auto connection = std::make_shared<AgentConnection>(c.address, c.port, nullptr, false);
      connection->setEncryptionPolicy(c.encrypted ? ENCRYPTION_PREFERRED : 0);
      ASSERT_TRUE(connection->connect(c.encrypted ? serverKey : nullptr));
      EXPECT_EQ(c.carries, connection->isLinkConfidential());
      connection->disconnect();
   }
   EVP_PKEY_free(serverKey);

   auto remoteProxy = Insert(std::make_shared<Node>(L"remote-proxy", external, 0));
   remoteProxy->setAgentPort(remote.port());
   remoteProxy->updateCapabilities(NC_IS_NATIVE_AGENT, true);
   device->setProxy(ProxyKind::SSH, remoteProxy->getId());
   LogCapture log;
   NodeDeviceContext context(device, nullptr);
   ByteStream output;
   EXPECT_FALSE(context.executeSSHCommand("echo never", &output));
   EXPECT_EQ(nullptr, context.getInteractiveSSH());
   EXPECT_EQ(0u, remote.countReceived(CMD_EXECUTE_SSH_COMMAND));
   EXPECT_EQ(0u, remote.countReceived(CMD_OPEN_SSH_CHANNEL));
   EXPECT_TRUE(log.contains(L"NodeDeviceContext::executeSSHCommand(switch [" + std::to_wstring(device->getId()) +
                            L"]): command execution failed (906: Encryption required)"))
       << log.dump();
   EXPECT_FALSE(log.contains(ENABLE_PASSWORD)) << log.dump();
   remote.stop();
}
