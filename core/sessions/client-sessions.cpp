// Notifications to client sessions: until logins exist no session subscribes to a channel, so
// only a notification for every session is sent.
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

// No session subscribes to a channel until logins exist, so only a message
// for every session reaches anyone.
void NotifyClientSessions(const OVCPMessage &msg, const wchar_t *channel)
{
   if (channel == nullptr)
      NotifyClientSessions(msg, [](ClientSession *) { return true; });
}

void NotifyClientSessionsWithRights(const OVCPMessage &, uint64_t, uint32_t) {}

void SendMessageToConsoleSessions(const OVCPMessage &) {}
