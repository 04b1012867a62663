// The server's own SNMP trap listener. One thread reads the trap port in
// batches and hands the datagrams on without decoding them, so that a flood
// waits in memory rather than in the kernel's receive queue, where it would
// be dropped; a second thread decodes each datagram with the credentials of
// the node that sent it, checks them, answers engine ID discovery and hands
// traps and informs to EnqueueSnmpTrap, which answers informs. The decoding
// thread alone uses the transports, and so sends every answer.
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
#include "snmp-trap-datagrams.h"
#include "snmp-trap-drops.h"
#include "snmp-trap-record.h"

#include <ovdatagram-reader.h>
#include <ovdb.h>
#include <ovlog-throttle.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsnmp.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#define DEBUG_TAG L"snmp.trap"

static const size_t MAX_DATAGRAM_SIZE = 65507;
static const size_t DATAGRAMS_PER_READ = 64;
// Reads a wake-up before the loop tests for a stop again.
static const int READS_PER_WAKE_UP = 64;
static const uint32_t SOCKET_ERROR_PAUSE_MS = 100;
// A burst of traps at a few hundred thousand a second fits while the
// reader is kept from the processor a moment; the kernel charges a small
// datagram about 1 KB of it.
static const uint32_t DEFAULT_SOCKET_RECEIVE_BUFFER_SIZE = 64 * 1024 * 1024;
// Over a million small traps: seconds of a flood the decoder may fall
// behind on before the reader drops what it reads.
static const size_t HAND_OFF_BYTE_LIMIT = 256 * 1024 * 1024;

static THREAD s_receiverThread = INVALID_THREAD_HANDLE;
// Stops the listener even when StopSnmpTrapReceiver is called outside a
// process shutdown, so the join cannot wait for ever.
static std::atomic<bool> s_stopRequested{false};
static std::atomic<uint16_t> s_listeningPort{0};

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

// The node's trap context, or an empty one for a sender of no node.
static SNMP_SecurityContext *FindTrapSecurityContext(const InetAddress &address)
{
   std::shared_ptr<DataCollectionTarget> node = FindTrapSourceNode(0, address);
   if (ovlog_get_debug_level_tag(DEBUG_TAG) >= 6)
      ovlog_debug_tag(DEBUG_TAG, 6, L"SNMPTrapReceiver: looking for SNMP security context for node %ls %ls", address.toString().cstr(),
                      (node != nullptr) ? node->getName() : L"<unknown>");
   SNMP_SecurityContext *context = (node != nullptr) ? node->getSnmpTrapSecurityContext() : nullptr;
   return (context != nullptr) ? context : new SNMP_SecurityContext();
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
   if (ovlog_get_debug_level_tag(DEBUG_TAG) >= 6)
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
   SNMPTrapListener(uint16_t port, const SNMP_Engine &localEngine, int socketReceiveBufferSize)
       : SnmpSocketListener(port, MAX_DATAGRAM_SIZE), m_localEngine(localEngine), m_reader(DATAGRAMS_PER_READ, MAX_DATAGRAM_SIZE),
         m_handOff(HAND_OFF_BYTE_LIMIT)
   {
      setName(L"SNMPTrapReceiver");
      setReceiveBufferSize(socketReceiveBufferSize);
   }

   // The decoding thread's loop, until stopDecoding.
   void decodeUntilStopped();
   void stopDecoding() { m_handOff.stop(); }

 protected:
   bool isStopRequested() override { return IsShutdownInProgress() || s_stopRequested; }
   void onDatagramReady(SOCKET s) override;

 private:
   struct DropCounter
   {
      SOCKET socket;
      uint32_t last;
   };

   void countKernelDrops(SOCKET s);
   void warnOfDrops();
   std::unique_ptr<TrapDatagramBatch> takeBatch(SOCKET s, int count);
   void decodeDatagram(SNMP_UDPTransport *transport, const uint8_t *bytes, const TrapDatagram &datagram);

   SNMP_Engine m_localEngine;
   DatagramReader m_reader;
   TrapDatagramHandOff m_handOff;
   std::vector<DropCounter> m_dropCounters;
   // A flood that loses traps: one line a minute at most.
   LogThrottle m_dropLog{60000};
};

void SNMPTrapListener::warnOfDrops()
{
   if (m_dropLog.occurred(GetMonotonicClockTime()) > 0)
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                      L"SNMP traps are being dropped: %llu by the kernel from a full receive buffer, %llu waiting for decoding in a "
                      L"full hand-off, in all since the start",
                      static_cast<unsigned long long>(GetTrapsDroppedByKernel()),
                      static_cast<unsigned long long>(GetTrapsDroppedAtHandOff()));
}

// The counter the kernel keeps for the socket only grows (modulo 2^32) from
// 0 when the socket was made, so its step since the last read is what it
// dropped in between. A drop needs a full queue, which a read follows, so
// no drop waits for the next flood to be counted.
void SNMPTrapListener::countKernelDrops(SOCKET s)
{
   uint32_t counter;
   if (!DatagramReader::DropCounter(s, &counter))
      return;
   for (DropCounter &known : m_dropCounters)
   {
      if (known.socket == s)
      {
         uint32_t dropped = counter - known.last;
         known.last = counter;
         if (dropped > 0)
         {
            CountTrapsDroppedByKernel(dropped);
            warnOfDrops();
         }
         return;
      }
   }
   m_dropCounters.push_back({s, 0});
   countKernelDrops(s);
}

std::unique_ptr<TrapDatagramBatch> SNMPTrapListener::takeBatch(SOCKET s, int count)
{
   auto batch = std::make_unique<TrapDatagramBatch>();
   batch->socket = s;
   size_t total = 0;
   for (int i = 0; i < count; i++)
      total += m_reader.length(i);
   batch->bytes.reserve(total);
   batch->datagrams.reserve(count);
   for (int i = 0; i < count; i++)
   {
      batch->datagrams.push_back({batch->bytes.size(), m_reader.length(i), m_reader.sender(i)});
      batch->bytes.insert(batch->bytes.end(), m_reader.data(i), m_reader.data(i) + m_reader.length(i));
   }
   return batch;
}

// Reads on while a read fills the batch, so that a flood does not go back
// to the wait loop for every batch.
void SNMPTrapListener::onDatagramReady(SOCKET s)
{
   for (int i = 0; i < READS_PER_WAKE_UP; i++)
   {
      int count = m_reader.read(s);
      if (count < 0)
      {
         int error = errno;
         ovlog_debug_tag(DEBUG_TAG, 8, L"SNMPTrapReceiver: error reading from socket (errno=%d, errtext=\"%hs\")", error, strerror(error));
         ThreadSleepMs(SOCKET_ERROR_PAUSE_MS);
         return;
      }
      if (count == 0)
         return;
      countKernelDrops(s);
      if (!m_handOff.offer(takeBatch(s, count)))
         warnOfDrops();
      if (static_cast<size_t>(count) < DATAGRAMS_PER_READ)
         return;
   }
}

// The transport answers the datagram's sender with the context found for
// it, so that an inform's response goes out with the same credentials.
void SNMPTrapListener::decodeDatagram(SNMP_UDPTransport *transport, const uint8_t *bytes, const TrapDatagram &datagram)
{
   InetAddress sender = InetAddress::createFromSockaddr(&datagram.sender.sa);
   socklen_t senderLength = (datagram.sender.sa.sa_family == AF_INET) ? sizeof(datagram.sender.sa4) : sizeof(datagram.sender.sa6);
   transport->setPeer(&datagram.sender.sa, senderLength);
   transport->setSecurityContext(FindTrapSecurityContext(sender));
   auto pdu = std::make_unique<SNMP_PDU>();
   if (!pdu->parse(bytes + datagram.offset, datagram.length, transport->getSecurityContext()))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Undecodable SNMP datagram (%d bytes) from %ls", static_cast<int>(datagram.length),
                      sender.toString().cstr());
      countMalformed(sender);
      return;
   }
   uint16_t port = ntohs((datagram.sender.sa.sa_family == AF_INET) ? datagram.sender.sa4.sin_port : datagram.sender.sa6.sin6_port);
   HandleReceivedPdu(m_localEngine, transport, pdu.release(), sender, port);
}

void SNMPTrapListener::decodeUntilStopped()
{
   std::vector<std::unique_ptr<TrapDatagramBatch>> batches;
   bool running = true;
   while (running)
   {
      batches.clear();
      running = m_handOff.take(&batches);
      for (const std::unique_ptr<TrapDatagramBatch> &batch : batches)
      {
         SNMP_UDPTransport *transport = findTransport(batch->socket);
         for (const TrapDatagram &datagram : batch->datagrams)
            decodeDatagram(transport, batch->bytes.data(), datagram);
      }
   }
}

// A value past what a socket option takes means as much as it takes.
static int SocketReceiveBufferSetting()
{
   uint32_t bytes = ConfigReadULong(L"SNMP.Traps.ReceiveBufferSize", DEFAULT_SOCKET_RECEIVE_BUFFER_SIZE);
   return static_cast<int>(std::min<uint32_t>(bytes, INT_MAX));
}

// The decoder starts first and stops last, so every datagram read is decoded
// while the sockets are still open for its answer.
static void TrapReceiverThread()
{
   ThreadSetName("SNMPTrapRecv");
   SNMP_Engine localEngine = GetLocalSnmpEngine();
   auto port = static_cast<uint16_t>(ConfigReadULong(L"SNMP.Traps.ListenerPort", 162));
   SNMPTrapListener listener(port, localEngine, SocketReceiveBufferSetting());
   listener.setListenAddress(g_szListenAddress);
   THREAD decoder = ThreadCreateEx(
       [&listener]
       {
          ThreadSetName("SNMPTrapDecode");
          listener.decodeUntilStopped();
       });
   listener.run(DEBUG_TAG, L"SNMP trap receiver aborted - cannot bind at least one socket", L"SNMP trap receiver started on port %u",
                L"SNMP trap receiver stopped", &s_listeningPort);
   listener.stopDecoding();
   ThreadJoin(decoder);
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
