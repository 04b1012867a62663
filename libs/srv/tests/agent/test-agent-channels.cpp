// The test agent as a relay: TCP proxy channels to any host, interactive
// SSH channels and single SSH commands through libssh. The private key of
// an SSH key id comes from the option "ssh.key.<id>"; key id 0 logs in
// with the password. With the option "ssh.channel.command" an interactive
// channel runs that command on its terminal instead of a shell, so that a
// test knows every byte the target sends. Older agents run commands
// through the action "SSH.Command" instead, which is here too.
//
// Each open channel has a relay thread of its session that reads from the
// target and sends the bytes to the server; it ends, and tells the server
// unless the server closed the channel itself, when the target closes or
// the session ends.
#include "test-agent-actions.h"
#include "test-agent-channels.h"
#include "test-agent-ssh.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovinetaddr.h>
#include <ovsocket.h>
#include <ovagent.h>
#include <ovsrv-agent-errors.h>
#include <ovunicode.h>

#include <atomic>
#include <map>
#include <mutex>

static const uint32_t TEST_RELAY_CONNECT_TIMEOUT = 5000;
static const int TEST_RELAY_READ_WAIT = 20; // ms; how soon a relay notices the session's end

// A relayed connection to a target, TCP socket or SSH channel.
template <typename Target> struct TestRelayedChannel
{
   Target target;
   std::atomic<bool> closedByServer{false};
};

struct TestTcpTarget
{
   SOCKET socket = INVALID_SOCKET;
   ~TestTcpTarget()
   {
      if (socket != INVALID_SOCKET)
         closesocket(socket);
   }
};


// Keyed by address; the weak reference tells a later session at the same address apart.
struct TestStraySshData
{
   std::weak_ptr<const TestAgentSession> session;
   std::vector<std::pair<uint32_t, std::string>> payloads;
};
static std::mutex s_strayLock;
static std::map<const TestAgentSession *, TestStraySshData> s_straySshData;

std::vector<std::pair<uint32_t, std::string>> TestAgentStraySshData(const TestAgentSession &session)
{
   std::lock_guard<std::mutex> lock(s_strayLock);
   auto it = s_straySshData.find(&session);
   if ((it == s_straySshData.end()) || it->second.session.expired())
      return {};
   return it->second.payloads;
}

static void KeepStraySshData(TestAgentSession &session, const OVCPMessage &msg)
{
   std::lock_guard<std::mutex> lock(s_strayLock);
   TestStraySshData &stray = s_straySshData[&session];
   if (stray.session.expired())
      stray = TestStraySshData{session.shared_from_this(), {}};
   stray.payloads.emplace_back(msg.getId(), std::string(reinterpret_cast<const char *>(msg.getBinaryData()), msg.getBinaryDataSize()));
}

static void SendChannelData(TestAgentSession &session, uint16_t code, uint32_t channelId, const void *data, size_t size)
{
   OVCP_MESSAGE *msg = CreateRawOVCPMessage(code, channelId, 0, data, size);
   session.sendRaw(msg);
   MemFree(msg);
}

static void SendCloseNotice(TestAgentSession &session, uint16_t code, uint32_t channelId, bool error)
{
   session.push(code, [channelId, error](OVCPMessage &msg) {
      msg.setField(VID_CHANNEL_ID, channelId);
      msg.setField(VID_ERROR_INDICATOR, error);
   });
}

// The open channels of one kind for every session, by session and channel id.
template <typename Target> class TestRelayTable
{
 public:
   // Reads from the target until it closes; true when that was an error.
   typedef bool (*Relay)(TestAgentSession &session, uint32_t channelId, TestRelayedChannel<Target> &channel);

 private:
   std::mutex m_lock;
   std::map<std::pair<const TestAgentSession *, uint32_t>, std::shared_ptr<TestRelayedChannel<Target>>> m_channels;
   uint16_t m_closeCode;
   Relay m_relay;

   void remove(const TestAgentSession &session, uint32_t id)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_channels.erase({&session, id});
   }

 public:
   TestRelayTable(uint16_t closeCode, Relay relay) : m_closeCode(closeCode), m_relay(relay) {}

   std::shared_ptr<TestRelayedChannel<Target>> find(const TestAgentSession &session, uint32_t id)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      auto it = m_channels.find({&session, id});
      return (it != m_channels.end()) ? it->second : nullptr;
   }

   // Answers the open request and relays the target's data until either side closes.
   void open(TestAgentSession &session, const OVCPMessage &request, uint32_t channelId, std::shared_ptr<TestRelayedChannel<Target>> channel)
   {
      {
         std::lock_guard<std::mutex> lock(m_lock);
         m_channels[{&session, channelId}] = channel;
      }
      session.reply(request, ERR_SUCCESS, [channelId](OVCPMessage &reply) { reply.setField(VID_CHANNEL_ID, channelId); });
      TestAgentSession *s = &session;
      session.runDetached([this, s, channelId, channel]() {
         bool error = m_relay(*s, channelId, *channel);
         remove(*s, channelId);
         if (!channel->closedByServer && !s->isClosed())
            SendCloseNotice(*s, m_closeCode, channelId, error);
      });
   }

   // Answers the server's close request; the relay ends within its read wait.
   void close(TestAgentSession &session, const OVCPMessage &request)
   {
      uint32_t channelId = request.getFieldAsUInt32(VID_CHANNEL_ID);
      auto channel = find(session, channelId);
      if (channel == nullptr)
      {
         session.reply(request, ERR_INVALID_OBJECT);
         return;
      }
      channel->closedByServer = true;
      remove(session, channelId);
      session.reply(request, ERR_SUCCESS);
   }
};

// --- TCP proxy ---

static bool RelayTcpTarget(TestAgentSession &session, uint32_t channelId, TestRelayedChannel<TestTcpTarget> &channel)
{
   char buffer[16384];
   while (!session.isClosed() && !channel.closedByServer)
   {
      ssize_t bytes = RecvEx(channel.target.socket, buffer, sizeof(buffer), 0, TEST_RELAY_READ_WAIT);
      if (bytes > 0)
         SendChannelData(session, CMD_TCP_PROXY_DATA, channelId, buffer, static_cast<size_t>(bytes));
      else if (bytes == 0)
         return false;
      else if (bytes != RECV_TIMEOUT)
         return true;
   }
   return false;
}

static TestRelayTable<TestTcpTarget> s_tcpProxies(CMD_CLOSE_TCP_PROXY, RelayTcpTarget);

static void TestAgentSetupTcpProxy(TestAgentSession &session, OVCPMessage *request)
{
   uint32_t channelId = request->getFieldAsUInt32(VID_CHANNEL_ID);
   auto channel = std::make_shared<TestRelayedChannel<TestTcpTarget>>();
   channel->target.socket = ConnectToHost(request->getFieldAsInetAddress(VID_IP_ADDRESS), request->getFieldAsUInt16(VID_PORT),
                                          TEST_RELAY_CONNECT_TIMEOUT);
   if (channel->target.socket == INVALID_SOCKET)
   {
      session.reply(*request, ERR_REMOTE_CONNECT_FAILED);
      return;
   }
   s_tcpProxies.open(session, *request, channelId, channel);
}
static TestAgentHandlerRegistration s_setupTcpProxyHandler(CMD_SETUP_TCP_PROXY, TestAgentSetupTcpProxy);

static void TestAgentTcpProxyData(TestAgentSession &session, OVCPMessage *msg)
{
   auto channel = s_tcpProxies.find(session, msg->getId());
   if (channel != nullptr)
      SendEx(channel->target.socket, msg->getBinaryData(), msg->getBinaryDataSize(), 0, nullptr);
}
static TestAgentHandlerRegistration s_tcpProxyDataHandler(CMD_TCP_PROXY_DATA, TestAgentTcpProxyData);

static void TestAgentCloseTcpProxy(TestAgentSession &session, OVCPMessage *request)
{
   s_tcpProxies.close(session, *request);
}
static TestAgentHandlerRegistration s_closeTcpProxyHandler(CMD_CLOSE_TCP_PROXY, TestAgentCloseTcpProxy);

// --- SSH ---

TestSshTarget TestSshTarget::fromRequest(const OVCPMessage &request)
{
   TestSshTarget target;
   char text[256];
   target.host = request.getFieldAsInetAddress(VID_IP_ADDRESS).toStringA(text);
   target.port = request.getFieldAsUInt16(VID_PORT);
   target.user = request.getFieldAsUtf8String(VID_USER_NAME, text, sizeof(text));
   target.password = request.getFieldAsUtf8String(VID_PASSWORD, text, sizeof(text));
   target.keyId = request.getFieldAsUInt32(VID_SSH_KEY_ID);
   return target;
}

uint32_t ConnectSsh(const TestAgentSession &session, const TestSshTarget &target, TestSshSession *ssh)
{
   std::string keyFile;
   if (target.keyId != 0)
   {
      keyFile = session.config().option("ssh.key." + std::to_string(target.keyId));
      if (keyFile.empty())
         return ERR_INVALID_SSH_KEY;
   }
   return ssh->connect(target.host, target.port, target.user, target.password, keyFile);
}

static bool RelaySshChannel(TestAgentSession &session, uint32_t channelId, TestRelayedChannel<TestSshSession> &channel)
{
   char buffer[16384];
   while (!session.isClosed() && !channel.closedByServer)
   {
      size_t bytes;
      switch (channel.target.read(buffer, sizeof(buffer), TEST_RELAY_READ_WAIT, &bytes))
      {
         case TestSshReadResult::DATA:
            SendChannelData(session, CMD_SSH_CHANNEL_DATA, channelId, buffer, bytes);
            break;
         case TestSshReadResult::NONE:
            break;
         case TestSshReadResult::END:
            return false;
         case TestSshReadResult::FAILURE:
            return !channel.closedByServer;
      }
   }
   return false;
}

static TestRelayTable<TestSshSession> s_sshChannels(CMD_CLOSE_SSH_CHANNEL, RelaySshChannel);

static void TestAgentOpenSshChannel(TestAgentSession &session, OVCPMessage *request)
{
   uint32_t channelId = request->getFieldAsUInt32(VID_CHANNEL_ID);
   auto channel = std::make_shared<TestRelayedChannel<TestSshSession>>();
   uint32_t rcc = ConnectSsh(session, TestSshTarget::fromRequest(*request), &channel->target);
   if (rcc == ERR_SUCCESS)
   {
      char terminal[64];
      request->getFieldAsUtf8String(VID_TERMINAL_TYPE, terminal, sizeof(terminal));
      int width = request->getFieldAsInt32(VID_WIDTH);
      int height = request->getFieldAsInt32(VID_HEIGHT);
      std::string command = session.config().option("ssh.channel.command");
      rcc = command.empty() ? channel->target.startShell(terminal, width, height)
                            : channel->target.startTerminalCommand(command, terminal, width, height);
   }
   if (rcc != ERR_SUCCESS)
   {
      session.reply(*request, rcc);
      return;
   }
   s_sshChannels.open(session, *request, channelId, channel);
}
static TestAgentHandlerRegistration s_openSshChannelHandler(CMD_OPEN_SSH_CHANNEL, TestAgentOpenSshChannel);

static void TestAgentSshChannelData(TestAgentSession &session, OVCPMessage *msg)
{
   auto channel = s_sshChannels.find(session, msg->getId());
   if (channel != nullptr)
   {
      channel->target.write(msg->getBinaryData(), msg->getBinaryDataSize());
      return;
   }
   KeepStraySshData(session, *msg);
}
static TestAgentHandlerRegistration s_sshChannelDataHandler(CMD_SSH_CHANNEL_DATA, TestAgentSshChannelData);

static void TestAgentResizeSshTerminal(TestAgentSession &session, OVCPMessage *request)
{
   auto channel = s_sshChannels.find(session, request->getFieldAsUInt32(VID_CHANNEL_ID));
   bool resized = (channel != nullptr) && channel->target.resize(request->getFieldAsInt32(VID_WIDTH), request->getFieldAsInt32(VID_HEIGHT));
   session.reply(*request, resized ? ERR_SUCCESS : ERR_INVALID_OBJECT);
}
static TestAgentHandlerRegistration s_resizeSshTerminalHandler(CMD_RESIZE_SSH_TERMINAL, TestAgentResizeSshTerminal);

static void TestAgentCloseSshChannel(TestAgentSession &session, OVCPMessage *request)
{
   s_sshChannels.close(session, *request);
}
static TestAgentHandlerRegistration s_closeSshChannelHandler(CMD_CLOSE_SSH_CHANNEL, TestAgentCloseSshChannel);

// The whole output of one command on the target; an agent error code.
static uint32_t RunSshCommand(TestAgentSession &session, const TestSshTarget &target, const std::string &command, std::string *output)
{
   TestSshSession ssh;
   uint32_t rcc = ConnectSsh(session, target, &ssh);
   if (rcc == ERR_SUCCESS)
      rcc = ssh.startCommand(command);
   char buffer[16384];
   while (rcc == ERR_SUCCESS)
   {
      size_t bytes;
      TestSshReadResult result = ssh.read(buffer, sizeof(buffer), 1000, &bytes);
      if (result == TestSshReadResult::END)
         break;
      if ((result == TestSshReadResult::FAILURE) || session.isClosed())
         rcc = ERR_CONNECTION_BROKEN;
      output->append(buffer, bytes);
   }
   return rcc;
}

static void TestAgentExecuteSshCommand(TestAgentSession &session, OVCPMessage *request)
{
   char *command = request->getFieldAsUtf8String(VID_COMMAND);
   std::string output;
   uint32_t rcc = RunSshCommand(session, TestSshTarget::fromRequest(*request), (command != nullptr) ? command : "", &output);
   MemFree(command);
   session.reply(*request, rcc, [&output](OVCPMessage &reply) {
      reply.setField(VID_SSH_COMMAND_OUTPUT, reinterpret_cast<const uint8_t *>(output.data()), output.size());
   });
}
static TestAgentHandlerRegistration s_executeSshCommandHandler(CMD_EXECUTE_SSH_COMMAND, TestAgentExecuteSshCommand);

// Arguments: address, port, login, password, command, key id. A command
// named by an option "ssh-output:<command>" is answered with the option's
// text, as a device's own command line would answer it.
static uint32_t TestAgentSshCommandAction(TestAgentSession &session, const StringList &args, TestAgentActionOutput &output)
{
   if (args.size() != 6)
      return ERR_BAD_ARGUMENTS;
   auto utf8 = [&args](int index) {
      char *text = args.getUTF8String(index);
      std::string result(text);
      MemFree(text);
      return result;
   };
   std::string canned = session.config().option("ssh-output:" + utf8(4));
   if (!canned.empty())
   {
      output.write(canned);
      return ERR_SUCCESS;
   }
   TestSshTarget target;
   target.host = utf8(0);
   target.port = static_cast<uint16_t>(wcstoul(args.get(1), nullptr, 10));
   target.user = utf8(2);
   target.password = utf8(3);
   target.keyId = static_cast<uint32_t>(wcstoul(args.get(5), nullptr, 10));
   std::string text;
   uint32_t rcc = RunSshCommand(session, target, utf8(4), &text);
   // Line by line, as an agent passes on a program's output.
   for (size_t start = 0; start < text.size();)
   {
      size_t end = text.find('\n', start);
      end = (end == std::string::npos) ? text.size() : end + 1;
      output.write(text.substr(start, end - start));
      start = end;
   }
   return rcc;
}
static TestAgentActionRegistration s_sshCommandAction(L"SSH.Command", TestAgentSshCommandAction);

