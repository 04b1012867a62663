// The built-in agent's thread: a datagram listener on the agent port with
// one SNMP transport per socket, each request read with a fresh copy of the
// USM user.
#include "snmp-agent.h"
#include "snmp-socket-listener.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthread.h>

#include <atomic>
#include <memory>

static const uint32_t AGENT_READ_TIMEOUT_MS = 2000;
static const size_t AGENT_RECEIVE_BUFFER_SIZE = 65507;

static THREAD s_agentThread = INVALID_THREAD_HANDLE;
// Read by the configuration-change thread.
static std::atomic<bool> s_agentRunning{false};
// Stops the listener also outside a process shutdown, so the join cannot wait for ever.
static std::atomic<bool> s_agentStopRequested{false};
static std::atomic<uint16_t> s_agentListeningPort{0};

namespace
{
class SNMPAgentListener : public SnmpSocketListener
{
 public:
   explicit SNMPAgentListener(uint16_t port) : SnmpSocketListener(port, AGENT_RECEIVE_BUFFER_SIZE)
   {
      setName(L"SNMPAgent");
      setListenAddress(g_szListenAddress);
   }

 protected:
   bool isStopRequested() override { return IsShutdownInProgress() || s_agentStopRequested; }
   void onDatagramReady(SOCKET s) override;
};
} // namespace

void SNMPAgentListener::onDatagramReady(SOCKET s)
{
   SNMP_UDPTransport *transport = findTransport(s);
   if (transport == nullptr)
      return;
   transport->setSecurityContext(CopySNMPAgentUser());
   SockAddrBuffer sender;
   SNMP_PDU *received = nullptr;
   if (readMessage(transport, AGENT_READ_TIMEOUT_MS, &received, &sender) != Read::Message)
      return;
   std::unique_ptr<SNMP_PDU> request(received);
   HandleSNMPAgentRequest(*request, transport, InetAddress::createFromSockaddr(&sender.sa));
}

static void SNMPAgentThread()
{
   ThreadSetName("SNMPD");
   SNMPAgentListener listener(static_cast<uint16_t>(ConfigReadULong(L"SNMP.Agent.ListenerPort", 161)));
   listener.run(SNMP_AGENT_DEBUG_TAG, L"SNMP agent cannot start - cannot bind at least one socket", L"SNMP agent started on port %u",
                L"SNMP agent stopped", &s_agentListeningPort);
}

void StartSNMPAgentThread()
{
   s_agentStopRequested = false;
   s_agentThread = ThreadCreateEx(SNMPAgentThread);
   s_agentRunning = s_agentThread != INVALID_THREAD_HANDLE;
}

bool IsSNMPAgentRunning()
{
   return s_agentRunning;
}

uint16_t SNMPAgentListeningPort()
{
   return s_agentListeningPort;
}

void StopSNMPAgentThread()
{
   s_agentStopRequested = true;
   s_agentRunning = false;
   if (s_agentThread != INVALID_THREAD_HANDLE)
      ThreadJoin(s_agentThread);
   s_agentThread = INVALID_THREAD_HANDLE;
}
