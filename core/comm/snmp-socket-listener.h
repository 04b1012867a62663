// A datagram listener with one SNMP transport per bound socket, shared by
// the trap receiver and the built-in agent. The transports belong to the
// listener and are used by one thread only: the one that runs it or, for a
// subclass that hands its datagrams on, the one that decodes them.
//
// Anyone may send anything to the port: a datagram that does not decode
// costs only its reading, counted and logged at a bounded rate. Only a
// failing socket pauses the thread, so that it does not spin on it.
#pragma once

#include <ovlistener.h>
#include <ovlog-throttle.h>
#include <ovsnmp.h>

#include <atomic>
#include <memory>
#include <vector>

class SnmpSocketListener : public GenericSocketListener
{
 public:
   SnmpSocketListener(uint16_t port, size_t receiveBufferSize)
       : GenericSocketListener(port, true, true), m_receiveBufferSize(receiveBufferSize)
   {
   }

   // Binds, then runs the main loop until the stop test says so, with the
   // log lines of the owner's tag; false when no socket could be bound.
   // listeningPort holds the bound port while the loop runs, 0 otherwise.
   bool run(const wchar_t *debugTag, const wchar_t *bindFailureMessage, const wchar_t *startedMessage, const wchar_t *stoppedMessage,
            std::atomic<uint16_t> *listeningPort);

 protected:
   enum class Read
   {
      Message,   // *pdu set, the caller's
      Nothing,   // none came in time
      Malformed, // a datagram that did not decode
      Failed     // the socket failed (after the pause)
   };

   // The transport of a bound socket, or null for a socket not listed.
   SNMP_UDPTransport *findTransport(SOCKET s);
   // One message through the transport, waiting up to timeoutMs, with the
   // context the finder names for its sender (the transport's own without one).
   Read readMessage(SNMP_UDPTransport *transport, uint32_t timeoutMs, SNMP_PDU **pdu, SockAddrBuffer *sender,
                    SNMP_ContextFinder contextFinder = nullptr);
   // By the thread that decodes.
   void countMalformed(const InetAddress &sender);

 private:
   size_t m_receiveBufferSize;
   std::vector<std::unique_ptr<SNMP_UDPTransport>> m_transports;
   const wchar_t *m_debugTag = L"";
   // Undecodable datagrams: one line a minute at most.
   LogThrottle m_malformedLog{60000};
};
