// The server's own SNMP trap listener: decodes each datagram with the
// credentials of the node that sent it, checks them, answers engine ID
// discovery and hands traps and informs to EnqueueSnmpTrap, which answers
// informs. Only the receiver thread touches the sockets and transports.
#include "ovcore-comm-snmp-traps.h"
#include "ovcore-comm.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-snmp-engine.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "snmp-socket-listener.h"
#include "snmp-trap-record.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsnmp.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <atomic>
#include <memory>

#define DEBUG_TAG L"snmp.trap"

static const uint32_t READ_TIMEOUT_MS = 2000;
static const int DATAGRAMS_PER_WAKE_UP = 64;
static const size_t RECEIVE_BUFFER_SIZE = 65507;
// A burst of traps waits in the kernel while the receiver catches up.
static const int SOCKET_RECEIVE_BUFFER_SIZE = 4 * 1024 * 1024;

static THREAD s_receiverThread = INVALID_THREAD_HANDLE;
// Stops the listener even when StopSnmpTrapReceiver is called outside a
// process shutdown, so the join cannot wait for ever.
static std::atomic<bool> s_stopRequested{false};
static std::atomic<uint16_t> s_listeningPort{0};
// The node's trap context the finder returned last; the receiver thread alone uses it.
static std::unique_ptr<SNMP_SecurityContext> s_foundContext;

// Through the node's identifier, as the node class stands above this folder.
static std::shared_ptr<DataCollectionTarget> FindNodeOfTrapSource(int32_t zoneUIN, const InetAddress &address)
{
   uint32_t nodeId = FindNodeIdByIP(zoneUIN, address);
   if ((nodeId == 0) && IsServerFlagSet(AF_TRAP_SOURCES_IN_ALL_ZONES))
      nodeId = FindNodeIdByIP(-1, address);
   return (nodeId != 0) ? std::static_pointer_cast<DataCollectionTarget>(FindObjectById(nodeId, OBJECT_NODE)) : nullptr;
}

static std::function<std::shared_ptr<DataCollectionTarget>(int32_t, const InetAddress &)> s_sourceLookup = FindNodeOfTrapSource;

void SetTrapSourceLookup(std::function<std::shared_ptr<DataCollectionTarget>(int32_t zoneUIN, const InetAddress &)> lookup)
{
   s_sourceLookup = lookup ? std::move(lookup) : FindNodeOfTrapSource;
}

std::shared_ptr<DataCollectionTarget> FindTrapSourceNode(int32_t zoneUIN, const InetAddress &address)
{
   return s_sourceLookup(zoneUIN, address);
}

static SNMP_SecurityContext *FindTrapSecurityContext(struct sockaddr *sender, socklen_t)
{
   InetAddress address = InetAddress::createFromSockaddr(sender);
   std::shared_ptr<DataCollectionTarget> node = FindTrapSourceNode(0, address);
   ovlog_debug_tag(DEBUG_TAG, 6, L"SNMPTrapReceiver: looking for SNMP security context for node %ls %ls", address.toString().cstr(),
                   (node != nullptr) ? node->getName() : L"<unknown>");
   SNMP_SecurityContext *context = (node != nullptr) ? node->getSnmpTrapSecurityContext() : nullptr;
   s_foundContext.reset((context != nullptr) ? context : new SNMP_SecurityContext());
   return s_foundContext.get();
}

// False when the trap is to be dropped.
static bool AcceptTrapCredentials(const SNMP_PDU &pdu, SNMP_Transport *transport, const InetAddress &sender)
{
   TrapCredentialCheckResult result = CheckTrapCredentials(pdu, transport->getSecurityContext());
   if (result == TRAP_CREDENTIALS_ACCEPTED)
      return true;
   String senderText = sender.toString();
   std::shared_ptr<DataCollectionTarget> node = FindTrapSourceNode(0, sender);
   if (MatchAdditionalAgentCredentials(pdu, node.get()))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"SNMPTrapReceiver: trap from %ls matched credentials of additional SNMP agent", senderText.cstr());
      return true;
   }
   if (IsTrapCredentialCheckEnabled(node.get()))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SNMPTrapReceiver: SNMP credential validation failed for trap from %ls, dropping", senderText.cstr());
      if (node != nullptr)
         node->reportSnmpTrapAuthFailure(result, pdu, sender);
      return false;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"SNMPTrapReceiver: SNMP credential validation failed for trap from %ls, but credential check is disabled",
                   senderText.cstr());
   return true;
}

static void LogReport(const SNMP_PDU &pdu)
{
   wchar_t oid[1024] = L"";
   if (pdu.getVariable(0) != nullptr)
      pdu.getVariable(0)->getName().toString(oid, 1024);
   ovlog_debug_tag(DEBUG_TAG, 6, L"SNMPTrapReceiver: REPORT PDU with error %ls", oid);
}

// Takes ownership of the PDU.
static void HandleReceivedPdu(const SNMP_Engine &localEngine, SNMP_Transport *transport, SNMP_PDU *received, const InetAddress &sender,
                              uint16_t senderPort)
{
   std::unique_ptr<SNMP_PDU> pdu(received);
   ovlog_debug_tag(DEBUG_TAG, 6, L"SNMPTrapReceiver: received PDU of type %d from %ls", pdu->getCommand(), sender.toString().cstr());
   bool discovery = IsEngineIdDiscovery(*pdu);
   // A wrong digest or undecryptable content still parses, marked; such a
   // message proves nothing about its sender.
   if (!discovery && (pdu->getSecurityErrorCode() != 0))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SNMPTrapReceiver: PDU from %ls failed authentication or decryption (error %u), dropping",
                      sender.toString().cstr(), pdu->getSecurityErrorCode());
      return;
   }
   if (!discovery && !AcceptTrapCredentials(*pdu, transport, sender))
      return;

   if (discovery)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"SNMPTrapReceiver: EngineId discovery");
      SendEngineIdDiscoveryReport(*pdu, localEngine, transport);
   }
   else if (pdu->getCommand() == SNMP_TRAP)
   {
      EnqueueSnmpTrap(pdu.release(), sender, 0, senderPort, transport);
   }
   else if (pdu->getCommand() == SNMP_INFORM_REQUEST)
   {
      if ((pdu->getVersion() == SNMP_VERSION_3) && (transport->getSecurityContext() != nullptr))
         transport->getSecurityContext()->setAuthoritativeEngine(localEngine);
      EnqueueSnmpTrap(pdu.release(), sender, 0, senderPort, transport);
   }
   else if (pdu->getCommand() == SNMP_REPORT)
   {
      LogReport(*pdu);
   }
}

class SNMPTrapListener : public SnmpSocketListener
{
 public:
   SNMPTrapListener(uint16_t port, const SNMP_Engine &localEngine)
       : SnmpSocketListener(port, RECEIVE_BUFFER_SIZE), m_localEngine(localEngine)
   {
      setName(L"SNMPTrapReceiver");
      setReceiveBufferSize(SOCKET_RECEIVE_BUFFER_SIZE);
   }

 protected:
   bool isStopRequested() override { return IsShutdownInProgress() || s_stopRequested; }
   void onDatagramReady(SOCKET s) override;

 private:
   bool readDatagram(SNMP_UDPTransport *transport, uint32_t timeoutMs);

   SNMP_Engine m_localEngine;
};

// False when nothing more is to be read now: none is waiting, or the
// socket failed.
bool SNMPTrapListener::readDatagram(SNMP_UDPTransport *transport, uint32_t timeoutMs)
{
   SockAddrBuffer sender;
   SNMP_PDU *pdu = nullptr;
   Read read = readMessage(transport, timeoutMs, &pdu, &sender, FindTrapSecurityContext);
   if (read == Read::Message)
   {
      uint16_t port = ntohs((sender.sa.sa_family == AF_INET) ? sender.sa4.sin_port : sender.sa6.sin6_port);
      HandleReceivedPdu(m_localEngine, transport, pdu, InetAddress::createFromSockaddr(&sender.sa), port);
   }
   return (read == Read::Message) || (read == Read::Malformed);
}

// A flood is read on while datagrams wait, up to a batch a wake-up, so that
// the wait loop is not asked again for every trap.
void SNMPTrapListener::onDatagramReady(SOCKET s)
{
   SNMP_UDPTransport *transport = findTransport(s);
   if (transport == nullptr)
      return;
   for (int i = 0; i < DATAGRAMS_PER_WAKE_UP; i++)
   {
      if (!readDatagram(transport, (i == 0) ? READ_TIMEOUT_MS : 0))
         return;
   }
}

static void TrapReceiverThread()
{
   ThreadSetName("SNMPTrapRecv");
   SNMP_Engine localEngine = GetLocalSnmpEngine();
   auto port = static_cast<uint16_t>(ConfigReadULong(L"SNMP.Traps.ListenerPort", 162));
   SNMPTrapListener listener(port, localEngine);
   listener.setListenAddress(g_szListenAddress);
   listener.run(DEBUG_TAG, L"SNMP trap receiver aborted - cannot bind at least one socket", L"SNMP trap receiver started on port %u",
                L"SNMP trap receiver stopped", &s_listeningPort);
}

uint16_t SnmpTrapReceiverListeningPort()
{
   return s_listeningPort;
}

static int64_t HighestLoggedTrapId()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT max(trap_id) FROM snmp_trap_log");
   int64_t id = 0;
   if (result != nullptr)
   {
      if ((DBGetNumRows(result) > 0) && !DBIsNull(result, 0, 0))
         id = DBGetFieldInt64(result, 0, 0);
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return id;
}

void StartSnmpTrapReceiver()
{
   RaiseSnmpTrapIdCounter(ConfigReadInt64(L"LastSNMPTrapId", 0));
   RaiseSnmpTrapIdCounter(HighestLoggedTrapId());
   AddSnmpTrapIdGap(HAGetRecordIdGap());
   s_stopRequested = false;
   s_receiverThread = ThreadCreateEx(TrapReceiverThread);
   StartSnmpTrapProcessor();
   StartSnmpTrapWriter();
}

// The processor stops before the writer, so every trap it passed on is written.
void StopSnmpTrapReceiver()
{
   s_stopRequested = true;
   if (s_receiverThread != INVALID_THREAD_HANDLE)
      ThreadJoin(s_receiverThread);
   s_receiverThread = INVALID_THREAD_HANDLE;
   StopSnmpTrapProcessor();
   StopSnmpTrapWriter();
}
