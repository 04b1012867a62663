// The datagram loop shared by the trap receiver and the built-in SNMP agent: a transport per
// bound socket, undecodable datagrams counted at a bounded log rate, failing sockets paused.
#include "snmp-socket-listener.h"

#include <ovlog.h>
#include <ovthread.h>
#include <ovtime.h>

#include <cerrno>
#include <cstring>

static const uint32_t SOCKET_ERROR_PAUSE_MS = 100;

bool SnmpSocketListener::run(const wchar_t *debugTag, const wchar_t *bindFailureMessage, const wchar_t *startedMessage,
                             const wchar_t *stoppedMessage, std::atomic<uint16_t> *listeningPort)
{
   m_debugTag = debugTag;
   if (!initialize())
   {
      ovlog_debug_tag(debugTag, 1, L"%ls", bindFailureMessage);
      return false;
   }
   for (size_t i = 0; i < getSocketCount(); i++)
      m_transports.push_back(std::make_unique<SNMP_UDPTransport>(getSocket(i), m_receiveBufferSize));
   ovlog_write_tag(OVLOG_INFO, debugTag, startedMessage, static_cast<unsigned>(getBoundPort()));
   *listeningPort = getBoundPort();
   mainLoop();
   *listeningPort = 0;
   ovlog_debug_tag(debugTag, 1, L"%ls", stoppedMessage);
   return true;
}

SNMP_UDPTransport *SnmpSocketListener::findTransport(SOCKET s)
{
   for (size_t i = 0; i < m_transports.size(); i++)
   {
      if (getSocket(i) == s)
         return m_transports[i].get();
   }
   return nullptr;
}

// The transport stores the sender of every datagram it read, decodable or
// not, which tells a datagram that did not decode from a failing socket.
SnmpSocketListener::Read SnmpSocketListener::readMessage(SNMP_UDPTransport *transport, uint32_t timeoutMs, SNMP_PDU **pdu,
                                                         SockAddrBuffer *sender, SNMP_ContextFinder contextFinder)
{
   memset(sender, 0, sizeof(SockAddrBuffer));
   socklen_t senderLength = sizeof(SockAddrBuffer);
   int rc = transport->readMessage(pdu, timeoutMs, &sender->sa, &senderLength, contextFinder);
   if ((rc > 0) && (*pdu != nullptr))
      return Read::Message;
   // A refused datagram is an answer of ours that bounced, not a fault of the socket.
   if ((rc == 0) || (rc == -2))
      return Read::Nothing;
   if (sender->sa.sa_family != AF_UNSPEC)
   {
      countMalformed(InetAddress::createFromSockaddr(&sender->sa));
      return Read::Malformed;
   }
   int error = errno;
   ovlog_debug_tag(m_debugTag, 8, L"Error reading from SNMP socket (rc=%d, errno=%d, errtext=\"%hs\")", rc, error, strerror(error));
   ThreadSleepMs(SOCKET_ERROR_PAUSE_MS);
   return Read::Failed;
}

// The first of a flood is logged at once, the rest as a count a minute.
void SnmpSocketListener::countMalformed(const InetAddress &sender)
{
   uint64_t count = m_malformedLog.occurred(GetMonotonicClockTime());
   if (count > 0)
      ovlog_write_tag(OVLOG_WARNING, m_debugTag, L"%llu SNMP datagrams that could not be decoded were dropped (the last from %ls)",
                      static_cast<unsigned long long>(count), sender.toString().cstr());
}
