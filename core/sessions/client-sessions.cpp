// Messages to the client sessions that have the server console open. Each
// session gets its own serialized copy posted, so a client that reads slowly
// never holds up the caller, the registry or the other sessions.
#include "ovcore-sessions.h"

#include <ovcp.h>

// Console sessions are those of administrators who opened the console; they
// need not be logged in again for it, so the authentication test of the
// other notifications does not apply.
void SendMessageToConsoleSessions(const OVCPMessage &msg)
{
   EnumerateClientSessions(
       [&msg](ClientSession *session)
       {
          if ((session->getFlags() & CS_FLAG_CONSOLE_OPEN) != 0)
             session->postMessage(msg);
       });
}
