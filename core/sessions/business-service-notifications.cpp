// Clients that may read a business service hear of changes to its checks.
#include "ovcore-business-service-check.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

static void NotifyReadersOfService(const OVCPMessage &msg, const NetObj &service)
{
   NotifyClientSessions(msg, [&service](ClientSession *session) { return service.checkAccessRights(session->getUserId(), ACCESS_READ); });
}

void NotifyClientsOnBusinessServiceCheckUpdate(const NetObj &service, const BusinessServiceCheck &check)
{
   OVCPMessage msg(CMD_MODIFY_BUSINESS_SERVICE_CHECK, 0);
   check.fillMessage(&msg, VID_LIST_BASE);
   NotifyReadersOfService(msg, service);
}

void NotifyClientsOnBusinessServiceCheckDelete(const NetObj &service, uint32_t checkId)
{
   OVCPMessage msg(CMD_DELETE_BUSINESS_SERVICE_CHECK, 0);
   msg.setField(VID_OBJECT_ID, service.getId());
   msg.setField(VID_CHECK_ID, checkId);
   NotifyReadersOfService(msg, service);
}
