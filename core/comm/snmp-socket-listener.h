// A datagram listener with one SNMP transport per bound socket, shared by
// the trap receiver and the built-in agent. The transports belong to the
// listener and are used only by the thread that runs it.
#pragma once

#include <ovlistener.h>
#include <ovsnmp.h>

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
   bool run(const wchar_t *debugTag, const wchar_t *bindFailureMessage, const wchar_t *startedMessage, const wchar_t *stoppedMessage);

 protected:
   // The transport of a bound socket, or null for a socket not listed.
   SNMP_UDPTransport *findTransport(SOCKET s);

 private:
   size_t m_receiveBufferSize;
   std::vector<std::unique_ptr<SNMP_UDPTransport>> m_transports;
};
