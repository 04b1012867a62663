// Clients that may change a template hear of changes to its agent policies.
#include "ovcore-sessions.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

void NotifyClientsOnPolicyUpdate(const OVCPMessage &msg, const NetObj &owner)
{
   NotifyClientSessions(msg, [&owner](ClientSession *session) { return owner.checkAccessRights(session->getUserId(), ACCESS_MODIFY); });
}

void NotifyClientsOnPolicyDelete(const uuid &guid, const NetObj &owner)
{
   OVCPMessage msg(CMD_DELETE_POLICY, 0);
   msg.setField(VID_GUID, guid);
   msg.setField(VID_TEMPLATE_ID, owner.getId());
   NotifyClientsOnPolicyUpdate(msg, owner);
}
