// SSH and TCP proxy channels through the test agent: routing of channel data
// to handlers, the raw framing of channel data, interactive SSH sessions and
// single commands against the throw-away sshd, and TCP proxies to a local
// echo socket.
#include "agent-test-fixture.h"
#include "sshd-peer.h"
#include "test-agent-channels.h"

#include <ovbytestream.h>
#include <ovcp-codes.h>
#include <ovheap.h>
#include <ovsocket.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace
{
const uint32_t CHANNEL_WAIT_MS = 10000;
const uint32_t CHANNEL_SSH_KEY_ID = 1;

// What one channel's handler was given.
class ChannelRecorder
{
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::string m_data;
   int m_closeCount = 0;
   bool m_closeError = false;

 public:
   SSHChannelDataHandler handler()
   {
      return [this](const uint8_t *data, size_t size, bool errorIndicator) { record(data, size, errorIndicator); };
   }

   void record(const void *data, size_t size, bool errorIndicator)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      if (size > 0)
         m_data.append(static_cast<const char *>(data), size);
      else
      {
         m_closeCount++;
         m_closeError = errorIndicator;
      }
      m_changed.notify_all();
   }

   bool waitForData(const std::string &text)
   {
      std::unique_lock<std::mutex> lock(m_lock);
      return m_changed.wait_for(lock, std::chrono::milliseconds(CHANNEL_WAIT_MS), [&] { return m_data.find(text) != std::string::npos; });
   }
   bool waitForClose()
   {
      std::unique_lock<std::mutex> lock(m_lock);
      return m_changed.wait_for(lock, std::chrono::milliseconds(CHANNEL_WAIT_MS), [&] { return m_closeCount > 0; });
   }
   std::string data()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_data;
   }
   int closeCount()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_closeCount;
   }
   bool closeError()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_closeError;
   }
};

// A connection whose channel hooks a test can call and watch.
class ChannelConnection : public AgentConnection
{
 public:
   using AgentConnection::AgentConnection;
   using AgentConnection::processSSHChannelData;

   ChannelRecorder tcpProxy;
   uint32_t tcpProxyChannel = 0;

 protected:
   void processTcpProxyData(uint32_t channelId, const void *data, size_t size, bool errorIndicator) override
   {
      tcpProxyChannel = channelId;
      tcpProxy.record(data, size, errorIndicator);
   }
};

// A TCP server on 127.0.0.1 for one client; remembers whether the client
// closed its end.
class ChannelEchoServer
{
 public:
   enum Mode
   {
      ECHO,            // echoes everything
      ECHO_ONCE,       // echoes the first piece, then closes
      SILENT           // accepts and never sends
   };

 private:
   SOCKET m_listener;
   std::atomic<SOCKET> m_client{INVALID_SOCKET};
   uint16_t m_port = 0;
   Mode m_mode;
   std::atomic<bool> m_clientClosed{false};
   std::thread m_thread;

   void serve()
   {
      SOCKET client = accept(m_listener, nullptr, nullptr);
      if (client == INVALID_SOCKET)
         return;
      m_client = client;
      char buffer[4096];
      ssize_t bytes;
      while ((bytes = RecvEx(client, buffer, sizeof(buffer), 0, CHANNEL_WAIT_MS)) > 0)
      {
         if (m_mode != SILENT)
            SendEx(client, buffer, static_cast<size_t>(bytes), 0, nullptr);
         if (m_mode == ECHO_ONCE)
            break;
      }
      m_clientClosed = (bytes == 0);
      shutdown(client, SHUT_RDWR);
   }

 public:
   explicit ChannelEchoServer(Mode mode) : m_listener(socket(AF_INET, SOCK_STREAM, 0)), m_mode(mode)
   {
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(addr);
      if ((bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0) && (listen(m_listener, 1) == 0) &&
          (getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &length) == 0))
         m_port = ntohs(addr.sin_port);
      m_thread = std::thread(&ChannelEchoServer::serve, this);
   }
   ~ChannelEchoServer()
   {
      shutdown(m_listener, SHUT_RDWR);
      if (m_client != INVALID_SOCKET)
         shutdown(m_client, SHUT_RDWR);
      if (m_thread.joinable())
         m_thread.join();
      if (m_client != INVALID_SOCKET)
         closesocket(m_client);
      closesocket(m_listener);
   }
   uint16_t port() const { return m_port; }
   // Waits until the client has gone; true when it closed its end.
   bool clientClosed()
   {
      m_thread.join();
      return m_clientClosed;
   }
};

// A port on 127.0.0.1 that nothing listens on.
uint16_t ChannelClosedPort()
{
   ChannelEchoServer server(ChannelEchoServer::SILENT);
   return server.port();
}

class ChannelTest : public AgentLinkTest
{
 protected:
   std::shared_ptr<ChannelConnection> connect()
   {
      startAgent();
      return connectToAgent<ChannelConnection>();
   }

   void useSshKey() { agentConfig().options["ssh.key." + std::to_string(CHANNEL_SSH_KEY_ID)] = SshdPeer::get().keyFile(); }

   bool sendTcpProxyData(AgentConnection &connection, uint32_t channelId, const std::string &text)
   {
      OVCP_MESSAGE *msg = CreateRawOVCPMessage(CMD_TCP_PROXY_DATA, channelId, 0, text.data(), text.size());
      bool sent = connection.sendRawMessage(msg);
      MemFree(msg);
      return sent;
   }

   uint32_t openShell(AgentConnection &connection, ChannelRecorder &recorder, uint32_t *channelId)
   {
      return connection.openSSHChannel(loopback(), SshdPeer::get().port(), SshdPeer::get().user().c_str(), nullptr, CHANNEL_SSH_KEY_ID, "xterm",
                                       80, 24, recorder.handler(), channelId);
   }

   // An interactive shell on the sshd, through a connection to the agent.
   std::shared_ptr<ChannelConnection> shellConnection;
   ChannelRecorder shell;
   uint32_t shellChannel = 0;

   void openShellOnSshd()
   {
      REQUIRE_SSHD_PEER();
      useSshKey();
      shellConnection = connect();
      ASSERT_EQ(ERR_SUCCESS, openShell(*shellConnection, shell, &shellChannel));
      EXPECT_NE(0u, shellChannel);
   }

   uint32_t typeIntoShell(const std::string &text)
   {
      return shellConnection->sendSSHChannelData(shellChannel, reinterpret_cast<const uint8_t *>(text.data()), text.size());
   }
};

// Routing needs no agent: the test plays the receiver.
class ChannelRoutingTest : public AgentLinkTest
{
 protected:
   std::shared_ptr<ChannelConnection> connection = createConnection<ChannelConnection>();

   static bool logged(const std::wstring &line)
   {
      std::vector<std::wstring> lines = debugLines();
      return std::find(lines.begin(), lines.end(), line) != lines.end();
   }
};
} // namespace

TEST_F(ChannelRoutingTest, DataReachesOnlyTheHandlerOfItsChannel)
{
   ChannelRecorder first, second;
   connection->setSSHChannelDataHandler(1, first.handler());
   connection->setSSHChannelDataHandler(2, second.handler());

   connection->processSSHChannelData(1, "abc", 3, false);
   connection->processSSHChannelData(3, "lost", 4, false);

   EXPECT_EQ("abc", first.data());
   EXPECT_EQ("", second.data());
   EXPECT_TRUE(logged(L"SSH channel data received for unknown channel 3"));
}

TEST_F(ChannelRoutingTest, CloseNoticeCallsTheHandlerOnceAndRemovesIt)
{
   for (bool errorIndicator : {false, true})
   {
      SCOPED_TRACE(errorIndicator);
      ChannelRecorder recorder;
      connection->setSSHChannelDataHandler(5, recorder.handler());

      connection->processSSHChannelData(5, nullptr, 0, errorIndicator);
      connection->processSSHChannelData(5, "late", 4, false);
      connection->processSSHChannelData(5, nullptr, 0, false);

      EXPECT_EQ(1, recorder.closeCount());
      EXPECT_EQ(errorIndicator, recorder.closeError());
      EXPECT_EQ("", recorder.data());
      EXPECT_TRUE(logged(L"SSH channel data received for unknown channel 5"));
      EXPECT_TRUE(logged(L"SSH channel close notification received for unknown channel 5"));
   }
}

TEST_F(ChannelRoutingTest, RemovedHandlerIsNotCalled)
{
   ChannelRecorder recorder;
   connection->setSSHChannelDataHandler(9, recorder.handler());
   connection->removeSSHChannelDataHandler(9);

   connection->processSSHChannelData(9, "x", 1, false);
   connection->processSSHChannelData(9, nullptr, 0, false);

   EXPECT_EQ("", recorder.data());
   EXPECT_EQ(0, recorder.closeCount());
}

// Each payload arrives whole and the stream stays aligned, padding or not.
TEST_F(ChannelTest, ChannelDataTravelsAsRawMessagesOfItsExactLength)
{
   auto connection = connect();
   ASSERT_TRUE(connection->isConnected());

   EXPECT_EQ(ERR_SUCCESS, connection->sendSSHChannelData(77, reinterpret_cast<const uint8_t *>("12345"), 5));
   EXPECT_EQ(ERR_SUCCESS, connection->sendSSHChannelData(78, reinterpret_cast<const uint8_t *>("12345678"), 8));
   EXPECT_EQ(ERR_SUCCESS, connection->nop());

   std::vector<std::pair<uint32_t, std::string>> expected = {{77, "12345"}, {78, "12345678"}};
   EXPECT_EQ(expected, TestAgentStraySshData(*agent.lastSession()));
}

TEST_F(ChannelTest, ChannelRequestsOnAClosedConnectionReportItBroken)
{
   auto connection = createConnection<ChannelConnection>();
   ChannelRecorder recorder;
   uint32_t channelId = 0;

   EXPECT_EQ(ERR_CONNECTION_BROKEN, connection->sendSSHChannelData(1, reinterpret_cast<const uint8_t *>("x"), 1));
   EXPECT_EQ(ERR_CONNECTION_BROKEN, openShell(*connection, recorder, &channelId));
   EXPECT_EQ(ERR_CONNECTION_BROKEN, connection->setupTcpProxy(loopback(), 1, &channelId));
   EXPECT_EQ(ERR_NOT_CONNECTED, connection->executeSSHCommand(loopback(), 22, L"user", nullptr, 0, "true", nullptr));
}

// Whatever makes the open fail, data for the channel finds no handler afterwards.
TEST_F(ChannelTest, FailedOpenLeavesNoHandler)
{
   REQUIRE_SSHD_PEER();
   struct Case
   {
      const char *name;
      uint32_t keyId;
      const wchar_t *password;
      bool agentKnowsRequest;
      uint32_t expected;
   };
   const Case cases[] = {
      {"agent without SSH channels", CHANNEL_SSH_KEY_ID, nullptr, false, ERR_UNKNOWN_COMMAND},
      {"wrong password", 0, L"wrong", true, ERR_AUTH_FAILED},
      {"unknown key", 7, nullptr, true, ERR_INVALID_SSH_KEY},
   };
   useSshKey();
   startAgent();
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      agentConfig().unknownCommands.clear();
      if (!c.agentKnowsRequest)
         agentConfig().unknownCommands.insert(CMD_OPEN_SSH_CHANNEL);
      auto connection = connectToAgent<ChannelConnection>();
      ASSERT_TRUE(connection->isConnected());
      ChannelRecorder recorder;
      uint32_t channelId = 0;

      EXPECT_EQ(c.expected, connection->openSSHChannel(loopback(), SshdPeer::get().port(), SshdPeer::get().user().c_str(), c.password,
                                                       c.keyId, "xterm", 80, 24, recorder.handler(), &channelId));

      EXPECT_NE(0u, channelId);
      connection->processSSHChannelData(channelId, "x", 1, false);
      connection->processSSHChannelData(channelId, nullptr, 0, true);
      EXPECT_EQ("", recorder.data());
      EXPECT_EQ(0, recorder.closeCount());
   }
}

TEST_F(ChannelTest, OpenThatTimesOutLeavesNoHandler)
{
   ChannelEchoServer silent(ChannelEchoServer::SILENT); // no SSH banner ever comes
   auto connection = connect();
   connection->setCommandTimeout(500);
   ChannelRecorder recorder;
   uint32_t channelId = 0;

   EXPECT_EQ(ERR_REQUEST_TIMEOUT, connection->openSSHChannel(loopback(), silent.port(), L"user", L"password", 0, nullptr, 80, 24,
                                                             recorder.handler(), &channelId));

   connection->processSSHChannelData(channelId, "x", 1, false);
   EXPECT_EQ("", recorder.data());
}

TEST_F(ChannelTest, InteractiveChannelRunsCommandsUntilTheShellExits)
{
   ASSERT_NO_FATAL_FAILURE(openShellOnSshd());

   // The sum appears only in the shell's output, not in the echo of the typed line.
   EXPECT_EQ(ERR_SUCCESS, typeIntoShell("echo ov-$((40+2))\n"));
   EXPECT_TRUE(shell.waitForData("ov-42")) << shell.data();
   EXPECT_EQ(ERR_SUCCESS, shellConnection->resizeSSHChannel(shellChannel, 132, 50));
   typeIntoShell("stty size\n");
   EXPECT_TRUE(shell.waitForData("50 132")) << shell.data();

   typeIntoShell("exit\n");
   ASSERT_TRUE(shell.waitForClose());
   EXPECT_FALSE(shell.closeError());
   EXPECT_EQ(ERR_SUCCESS, shellConnection->nop()); // the connection outlives the channel
   EXPECT_EQ(1, shell.closeCount());
}

TEST_F(ChannelTest, ClosingAChannelDropsItsHandlerAtOnce)
{
   ASSERT_NO_FATAL_FAILURE(openShellOnSshd());

   EXPECT_EQ(ERR_SUCCESS, shellConnection->closeSSHChannel(shellChannel));
   std::string before = shell.data();

   shellConnection->processSSHChannelData(shellChannel, "x", 1, false);
   EXPECT_EQ(ERR_SUCCESS, shellConnection->nop());
   EXPECT_EQ(before, shell.data());
   EXPECT_EQ(0, shell.closeCount());
   EXPECT_EQ(ERR_INVALID_OBJECT, shellConnection->closeSSHChannel(shellChannel)); // the agent forgot it too
}

// Agents older than the SSH command request run it as the "SSH.Command"
// action; the caller sees the same output and codes.
TEST_F(ChannelTest, SshCommandReturnsItsOutputFromNewAndOldAgents)
{
   REQUIRE_SSHD_PEER();
   useSshKey();
   startAgent();
   for (bool oldAgent : {false, true})
   {
      SCOPED_TRACE(oldAgent ? "old agent" : "new agent");
      agentConfig().unknownCommands.clear();
      if (oldAgent)
         agentConfig().unknownCommands.insert(CMD_EXECUTE_SSH_COMMAND);
      agent.clearReceived();
      auto connection = connectToAgent<ChannelConnection>();
      ByteStream output;

      EXPECT_EQ(ERR_SUCCESS, connection->executeSSHCommand(loopback(), SshdPeer::get().port(), SshdPeer::get().user().c_str(), nullptr,
                                                           CHANNEL_SSH_KEY_ID, "printf 'one\\ntw\\303\\266\\n'; echo done", &output));
      EXPECT_EQ("one\ntw\xC3\xB6\ndone\n", std::string(reinterpret_cast<const char *>(output.buffer()), output.size()));
      EXPECT_EQ(oldAgent ? 1u : 0u, agent.countReceived(CMD_ACTION));

      ByteStream none;
      EXPECT_EQ(ERR_AUTH_FAILED, connection->executeSSHCommand(loopback(), SshdPeer::get().port(), SshdPeer::get().user().c_str(), L"wrong",
                                                               0, "echo never", &none));
      EXPECT_EQ(0u, none.size());
   }
}

TEST_F(ChannelTest, SshCommandFailuresReturnTheAgentsCode)
{
   REQUIRE_SSHD_PEER();
   struct Case
   {
      const char *name;
      uint16_t port;
      uint32_t keyId;
      const wchar_t *password;
      uint32_t expected;
   };
   const Case cases[] = {
      {"wrong password", SshdPeer::get().port(), 0, L"wrong", ERR_AUTH_FAILED},
      {"unknown key", SshdPeer::get().port(), 7, nullptr, ERR_INVALID_SSH_KEY},
      {"nothing listening", ChannelClosedPort(), CHANNEL_SSH_KEY_ID, nullptr, ERR_REMOTE_CONNECT_FAILED},
   };
   useSshKey();
   auto connection = connect();
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      ByteStream output;
      EXPECT_EQ(c.expected, connection->executeSSHCommand(loopback(), c.port, SshdPeer::get().user().c_str(), c.password, c.keyId,
                                                          "echo never", &output));
      EXPECT_EQ(0u, output.size());
   }
}

// Channel data are raw messages, encrypted on an encrypted link like any other.
TEST_F(ChannelTest, TcpProxyRelaysBothWaysAndReportsTheTargetsClose)
{
   startAgent();
   for (int encryptionPolicy : {0, 3})
   {
      SCOPED_TRACE(encryptionPolicy);
      ChannelEchoServer echo(ChannelEchoServer::ECHO_ONCE);
      auto connection = connectToAgent<ChannelConnection>(nullptr, encryptionPolicy);
      ASSERT_TRUE(connection->isConnected());
      EXPECT_EQ(encryptionPolicy != 0, agent.lastSession()->isEncrypted());
      uint32_t channelId = 0;
      ASSERT_EQ(ERR_SUCCESS, connection->setupTcpProxy(loopback(), echo.port(), &channelId));
      EXPECT_NE(0u, channelId);

      ASSERT_TRUE(sendTcpProxyData(*connection, channelId, "ping"));

      EXPECT_TRUE(connection->tcpProxy.waitForData("ping"));
      EXPECT_TRUE(connection->tcpProxy.waitForClose());
      EXPECT_FALSE(connection->tcpProxy.closeError());
      EXPECT_EQ(channelId, connection->tcpProxyChannel);
      EXPECT_EQ("ping", connection->tcpProxy.data());
   }
}

TEST_F(ChannelTest, ClosingATcpProxyClosesTheTargetConnection)
{
   ChannelEchoServer echo(ChannelEchoServer::ECHO);
   auto connection = connect();
   uint32_t channelId = 0;
   ASSERT_EQ(ERR_SUCCESS, connection->setupTcpProxy(loopback(), echo.port(), &channelId));

   EXPECT_EQ(ERR_SUCCESS, connection->closeTcpProxy(channelId));

   EXPECT_TRUE(echo.clientClosed());
   EXPECT_EQ(0, connection->tcpProxy.closeCount());
}

TEST_F(ChannelTest, TcpProxyToAClosedPortFails)
{
   auto connection = connect();
   uint32_t channelId = 0;
   EXPECT_EQ(ERR_REMOTE_CONNECT_FAILED, connection->setupTcpProxy(loopback(), ChannelClosedPort(), &channelId));
}
