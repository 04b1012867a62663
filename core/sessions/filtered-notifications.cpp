// Notifications whose readers the caller chooses, such as the users who may
// read the object a message is about. Each session gets the message posted,
// so a client that reads slowly never holds up the caller or the others.
#include "ovcore-sessions.h"

#include <ovcp.h>

void NotifyClientSessions(const OVCPMessage &msg, const std::function<bool(ClientSession *)> &filter)
{
   EnumerateClientSessions(
       [&msg, &filter](ClientSession *session)
       {
          if (((session->getFlags() & CS_FLAG_AUTHENTICATED) != 0) && filter(session))
             session->postMessage(msg);
       });
}
