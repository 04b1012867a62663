#include "ovcore-sessions.h"

#include "ovcore-access-rights.h"
#include "ovcore-netobj.h"

void NotifyClientsOnDCIStatusChange(const NetObj &owner, uint32_t dciId, int status)
{
   EnumerateClientSessions(
       [&owner, dciId, status](ClientSession *session)
       {
          if (owner.checkAccessRights(session->getUserId(), ACCESS_READ))
             session->onDCIStatusChange(owner.getId(), dciId, status);
       });
}
