// Changes of items and their thresholds told to the client sessions whose users may modify the
// item's owner; each session's hook then decides whether its client follows them.
#include "ovcore-sessions.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

// Calls notify for every session whose user may modify the owner.
static void NotifyEditors(const NetObj &owner, const std::function<void(ClientSession *)> &notify)
{
   EnumerateClientSessions(
       [&owner, &notify](ClientSession *session)
       {
          if (owner.checkAccessRights(session->getUserId(), ACCESS_MODIFY))
             notify(session);
       });
}

void NotifyClientsOnDCIStatusChange(const NetObj &owner, uint32_t dciId, int status)
{
   NotifyEditors(owner, [&owner, dciId, status](ClientSession *session) { session->onDCIStatusChange(owner.getId(), dciId, status); });
}

void NotifyClientsOnDCIUpdate(const NetObj &owner, const DCObject &item)
{
   NotifyEditors(owner, [&owner, &item](ClientSession *session) { session->onDCIUpdate(owner.getId(), item); });
}

void NotifyClientsOnDCIDelete(const NetObj &owner, uint32_t dciId)
{
   NotifyEditors(owner, [&owner, dciId](ClientSession *session) { session->onDCIDelete(owner.getId(), dciId); });
}

// Every threshold crossing comes here; the owner's lookup waits until a
// client may hear it.
void NotifyClientsOnThresholdChange(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, int changeCode)
{
   if (!AnyClientSessionRegistered())
      return;
   std::shared_ptr<NetObj> owner = FindObjectById(objectId);
   if (owner == nullptr)
      return;
   bool activated = (changeCode == 0) || (changeCode == 4);
   NotifyEditors(*owner, [objectId, dciId, thresholdId, instance, activated](ClientSession *session)
                 { session->onThresholdChange(objectId, dciId, thresholdId, instance, activated); });
}
