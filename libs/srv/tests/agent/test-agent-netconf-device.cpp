// One NETCONF session of the test agent over SSH: the hello exchange, each
// RPC wrapped with its message id, replies read up to the end-of-message
// mark, and close-session at the end. The agent offers base:1.0 only, so
// both sides frame messages with "]]>]]>" rather than chunks.
//
// netconfd drops whatever arrives in the same read as the client's hello,
// so an RPC sent right after it may never be answered. Before the batch
// the agent sends probes, harmless reads of nothing, until one is
// answered; the answers of earlier probes, which may still follow, are
// skipped by their message ids.
#include "test-agent-netconf-device.h"
#include "test-agent-channels.h"
#include "test-agent-ssh.h"

#include <ovsrv-agent-errors.h>

#include <algorithm>
#include <chrono>

namespace
{
constexpr char END_OF_MESSAGE[] = "]]>]]>";
constexpr char NETCONF_BASE_NS[] = "urn:ietf:params:xml:ns:netconf:base:1.0";
constexpr char NETCONF_BASE_CAPABILITY[] = "urn:ietf:params:netconf:base:1.0";
constexpr char PROBE_ID_PREFIX[] = "probe-";
constexpr int PROBE_INTERVAL = 200; // ms
// The variable the test sshd's subsystem reads to find the device's netconfd.
constexpr char NETCONFD_SOCKET_VARIABLE[] = "ORVANE_TEST_NETCONF_SOCKET";

class NetconfDeviceSession
{
   TestSshSession m_ssh;
   std::string m_pending; // bytes read past the last message

 public:
   uint32_t open(const TestAgentSession &session, const TestSshTarget &target, const std::string &socket)
   {
      uint32_t rcc = ConnectSsh(session, target, &m_ssh);
      return (rcc == ERR_SUCCESS) ? m_ssh.startSubsystem("netconf", NETCONFD_SOCKET_VARIABLE, socket) : rcc;
   }

   bool send(const std::string &message)
   {
      std::string framed = message + END_OF_MESSAGE;
      return m_ssh.write(framed.data(), framed.size());
   }

   // True once the device answers a probe within the time.
   bool awaitReady(int timeoutMs)
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      for (int probe = 1; std::chrono::steady_clock::now() < deadline; probe++)
      {
         if (!send(std::string("<rpc message-id=\"") + PROBE_ID_PREFIX + std::to_string(probe) + "\" xmlns=\"" + NETCONF_BASE_NS +
                   "\"><get><filter type=\"subtree\"><probe xmlns=\"urn:x-test-agent:probe\"/></filter></get></rpc>"))
            return false;
         std::string reply;
         uint32_t rcc = receiveMessage(PROBE_INTERVAL, &reply);
         if (rcc == ERR_SUCCESS)
            return true;
         if (rcc != ERR_REQUEST_TIMEOUT)
            return false;
      }
      return false;
   }

   // The next reply that answers no probe.
   uint32_t receive(int timeoutMs, std::string *message)
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (true)
      {
         auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
         uint32_t rcc = receiveMessage(static_cast<int>(std::max<long long>(left, 0)), message);
         if ((rcc != ERR_SUCCESS) || !answersProbe(*message))
            return rcc;
      }
   }

 private:
   static bool answersProbe(const std::string &message)
   {
      return message.find(std::string("message-id=\"") + PROBE_ID_PREFIX) != std::string::npos;
   }

   // The next whole message, without its mark; ERR_REQUEST_TIMEOUT or
   // ERR_CONNECTION_BROKEN when none comes.
   uint32_t receiveMessage(int timeoutMs, std::string *message)
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (true)
      {
         size_t end = m_pending.find(END_OF_MESSAGE);
         if (end != std::string::npos)
         {
            *message = m_pending.substr(0, end);
            m_pending.erase(0, end + sizeof(END_OF_MESSAGE) - 1);
            return ERR_SUCCESS;
         }
         auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
         if (left <= 0)
            return ERR_REQUEST_TIMEOUT;
         char buffer[16384];
         size_t bytes = 0;
         TestSshReadResult result = m_ssh.read(buffer, sizeof(buffer), static_cast<int>(std::min<long long>(left, 200)), &bytes);
         if ((result == TestSshReadResult::END) || (result == TestSshReadResult::FAILURE))
            return ERR_CONNECTION_BROKEN;
         m_pending.append(buffer, bytes);
      }
   }
};

std::string NetconfRpcMessage(int messageId, const std::string &content)
{
   return "<rpc message-id=\"" + std::to_string(messageId) + "\" xmlns=\"" + NETCONF_BASE_NS + "\">" + content + "</rpc>";
}
} // namespace

uint32_t RunNetconfBatchOnDevice(const TestAgentSession &session, const TestSshTarget &target, const std::string &netconfdSocket,
                                 const std::vector<std::string> &rpcs, int timeoutMs, std::vector<std::string> *replies)
{
   NetconfDeviceSession device;
   uint32_t rcc = device.open(session, target, netconfdSocket);
   if (rcc != ERR_SUCCESS)
      return rcc;
   std::string serverHello;
   if ((device.receive(timeoutMs, &serverHello) != ERR_SUCCESS) ||
       !device.send(std::string("<hello xmlns=\"") + NETCONF_BASE_NS + "\"><capabilities><capability>" + NETCONF_BASE_CAPABILITY +
                    "</capability></capabilities></hello>") ||
       !device.awaitReady(timeoutMs))
      return ERR_REMOTE_CONNECT_FAILED;
   int messageId = 1;
   for (const std::string &rpc : rpcs)
   {
      if (!device.send(NetconfRpcMessage(messageId++, rpc)))
         return ERR_EXEC_FAILED;
      std::string reply;
      rcc = device.receive(timeoutMs, &reply);
      if (rcc != ERR_SUCCESS)
         return (rcc == ERR_CONNECTION_BROKEN) ? ERR_EXEC_FAILED : rcc;
      replies->push_back(reply);
   }
   std::string closed;
   if (device.send(NetconfRpcMessage(messageId, "<close-session/>")))
      device.receive(timeoutMs, &closed);
   return ERR_SUCCESS;
}
