// Notifications of the desktop user agent; until they are built none expires and a node's
// message lists none.
#include "ovcore-config-tools-user-agent.h"

#include <ovcp-fields.h>
#include <ovcp.h>

void DeleteExpiredUserAgentNotifications(db_handle_t *, uint32_t) {}

void FillUserAgentNotificationsMessage(OVCPMessage *msg, const Node &)
{
   msg->setField(VID_UA_NOTIFICATION_COUNT, static_cast<int32_t>(0));
}
