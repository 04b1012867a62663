// The readable data collection targets below an object.
#include "ovcore-datacoll-child-targets.h"

#include "ovcore-datacoll-target.h"
#include "ovcore-objects-readable-children.h"

void AddChildDCTargetsToList(const NetObj &parent, SharedObjectArray<DataCollectionTarget> *targets, uint32_t userId)
{
   // Starts from the ids already in the list, so that successive calls can fill one list without
   // repeating a target.
   std::unordered_set<uint32_t> visited = ListedIds(*targets);
   // The static cast checks nothing itself: it relies on the filter, which must admit data
   // collection targets only.
   CollectReadableChildren(
       parent, userId, true, [](NetObj &object) { return object.isDataCollectionTarget(); },
       [targets](const std::shared_ptr<NetObj> &object) { targets->add(std::static_pointer_cast<DataCollectionTarget>(object)); },
       &visited);
}
