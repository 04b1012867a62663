// Notifications to the client sessions by channel, by system right, to the
// open server consoles and to one session. Each session gets its own
// serialized copy posted, so a client that reads slowly never holds up the
// caller, the registry or the other sessions.
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

void NotifyClientSessions(uint32_t code, uint32_t data, const wchar_t *channel)
{
   OVCPMessage msg(CMD_NOTIFY, 0);
   msg.setField(VID_NOTIFICATION_CODE, code);
   msg.setField(VID_NOTIFICATION_DATA, data);
   NotifyClientSessions(msg, channel);
}

void NotifyClientSessions(const OVCPMessage &msg, const wchar_t *channel)
{
   if (channel == nullptr)
      NotifyClientSessions(msg, [](ClientSession *) { return true; });
   else
      NotifyClientSessions(msg, [channel](ClientSession *session) { return session->isSubscribedTo(channel); });
}

void NotifyClientSessionsWithRights(const OVCPMessage &msg, uint64_t systemRights, uint32_t excludedFlags)
{
   NotifyClientSessions(msg,
                        [systemRights, excludedFlags](ClientSession *session)
                        {
                           return ((session->getFlags() & excludedFlags) == 0) &&
                                  ((session->getUserId() == 0) || ((session->getSystemAccessRights() & systemRights) != 0));
                        });
}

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
