// Changes of items and their thresholds told to the client sessions whose users may read the
// item's owner.
#include "ovcore-sessions.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

// Calls notify for every session whose user may read the owner.
static void NotifyReaders(const NetObj &owner, const std::function<void(ClientSession *)> &notify)
{
   EnumerateClientSessions(
       [&owner, &notify](ClientSession *session)
       {
          if (owner.checkAccessRights(session->getUserId(), ACCESS_READ))
             notify(session);
       });
}

void NotifyClientsOnDCIStatusChange(const NetObj &owner, uint32_t dciId, int status)
{
   NotifyReaders(owner, [&owner, dciId, status](ClientSession *session) { session->onDCIStatusChange(owner.getId(), dciId, status); });
}

void NotifyClientsOnDCIUpdate(const NetObj &owner, const DCObject &item)
{
   NotifyReaders(owner, [&owner, &item](ClientSession *session) { session->onDCIUpdate(owner.getId(), item); });
}

void NotifyClientsOnDCIDelete(const NetObj &owner, uint32_t dciId)
{
   NotifyReaders(owner, [&owner, dciId](ClientSession *session) { session->onDCIDelete(owner.getId(), dciId); });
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
   NotifyReaders(*owner, [objectId, dciId, thresholdId, instance, activated](ClientSession *session)
                 { session->onThresholdChange(objectId, dciId, thresholdId, instance, activated); });
}
