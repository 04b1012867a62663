// Announcements of user and group changes to the client sessions that follow
// the user database, registered with the user database as its sender. The
// message is built at once, under the user database's lock, and delivered
// on one ordered queue so that clients see the changes in the order they
// happened while the user database goes on.
#include "ovcore-security-userdb-objects.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions-userdb.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovthreadpool.h>

#include <memory>

#define CHANNEL_USERDB L"Core.UserDB"

static void DeliverUserDBUpdate(const OVCPMessage &msg)
{
   NotifyClientSessions(msg, CHANNEL_USERDB);
}

void SendUserDBUpdate(int code, uint32_t id, const UserDatabaseObject *object)
{
   if (!AnyClientSessionRegistered())
      return;
   auto msg = std::make_shared<OVCPMessage>(CMD_USER_DB_UPDATE, 0);
   msg->setField(VID_UPDATE_TYPE, static_cast<uint16_t>(code));
   if (((code & ~USERDB_UPDATE_MODIFIED) == 0) && (object != nullptr))
      object->fillMessage(msg.get());
   else
      msg->setField(VID_USER_ID, id);
   if (g_clientThreadPool == nullptr)
      DeliverUserDBUpdate(*msg);
   else
      ThreadPoolExecuteSerialized(g_clientThreadPool, L"USERDB-NOTIFY", [msg]() { DeliverUserDBUpdate(*msg); });
}

static const bool s_senderRegistered = (SetUserDBUpdateSender(SendUserDBUpdate), true);
