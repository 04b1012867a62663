// Notifications whose readers the caller chooses, such as the users who may
// read the object a message is about.
#include "ovcore-sessions.h"

#include <ovcp.h>

void NotifyClientSessions(const OVCPMessage &msg, const std::function<bool(ClientSession *)> &filter)
{
   EnumerateClientSessions(
       [&msg, &filter](ClientSession *session)
       {
          if (((session->getFlags() & CS_FLAG_AUTHENTICATED) != 0) && filter(session))
             session->sendMessage(msg);
       });
}
