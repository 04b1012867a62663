// The scheduled synchronisation of traffic configuration: host aliases of
// every traffic observer whose interval has passed, or of one observer at
// once when the task names it and its user may control it.
#include "ovcore-business-trafficobserver.h"
#include "ovcore-business.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>

void TrafficConfigSyncTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   if (parameters->m_objectId == 0)
   {
      std::unique_ptr<SharedObjectArray<NetObj>> observers = g_idxTrafficObserverById.getObjects();
      for (const auto &observer : *observers)
         static_cast<TrafficObserver &>(*observer).runConfigSync(false);
      return;
   }
   auto observer = std::static_pointer_cast<TrafficObserver>(FindObjectById(parameters->m_objectId, OBJECT_TRAFFICOBSERVER));
   if (observer == nullptr)
   {
      ovlog_debug_tag(L"traffic.sync", 4, L"SyncTrafficObserverConfig: invalid object ID %u", parameters->m_objectId);
      return;
   }
   if (!observer->checkAccessRights(parameters->m_userId, OBJECT_ACCESS_CONTROL))
   {
      ovlog_debug_tag(L"traffic.sync", 4, L"SyncTrafficObserverConfig: access to object %ls [%u] denied for user [%u]", observer->getName(),
                      observer->getId(), parameters->m_userId);
      return;
   }
   observer->runConfigSync(true);
}
