// A client's request to recalculate an item's stored values. The task works
// on a copy of the item, so the live item keeps its transformation state;
// the task holds the target for its lifetime.
#include "ovcore-sessions.h"

#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll.h"

#include <ovbgtask.h>

std::shared_ptr<BackgroundTask> StartDCIRecalculation(const std::shared_ptr<DataCollectionTarget> &target, uint32_t dciId, uint32_t userId)
{
   if (!target->checkAccessRights(userId, ACCESS_MODIFY))
      return nullptr;
   std::shared_ptr<DCObject> live = target->getDCObjectById(dciId, userId);
   if (live == nullptr || live->getType() != DCO_TYPE_ITEM)
      return nullptr;
   std::shared_ptr<DCItem> copy(static_cast<DCItem *>(live->clone()));
   String description = String::format(L"Recalculate values for DCI \"%ls\" on %ls", copy->getName().cstr(), target->getName());
   return CreateBackgroundTask(
       g_mainThreadPool, [target, copy](BackgroundTask *task) { return RecalculateDCIValues(target.get(), copy.get(), task); },
       description.cstr());
}
