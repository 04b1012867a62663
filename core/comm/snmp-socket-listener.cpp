#include "snmp-socket-listener.h"

#include <ovlog.h>

bool SnmpSocketListener::run(const wchar_t *debugTag, const wchar_t *bindFailureMessage, const wchar_t *startedMessage,
                             const wchar_t *stoppedMessage)
{
   if (!initialize())
   {
      ovlog_debug_tag(debugTag, 1, L"%ls", bindFailureMessage);
      return false;
   }
   for (size_t i = 0; i < getSocketCount(); i++)
      m_transports.push_back(std::make_unique<SNMP_UDPTransport>(getSocket(i), m_receiveBufferSize));
   ovlog_write_tag(OVLOG_INFO, debugTag, startedMessage, static_cast<unsigned>(getBoundPort()));
   mainLoop();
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
