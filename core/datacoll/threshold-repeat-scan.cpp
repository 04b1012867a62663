// Repeat chains live in the scheduler only, so a restart loses them; the
// thresholds that were active when the server stopped start theirs again.
#include "ovcore-datacoll.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>

#include <memory>

// Walks all data collection targets in the object index and has each of their single-value items
// schedule its own threshold repeats. The counts the items return serve only the log.
static const wchar_t REPEAT_SCAN_TAG[] = L"dc.thresholds";

static int ScheduleTargetThresholdRepeats(const DataCollectionTarget &target)
{
   int scheduled = 0;
   std::unique_ptr<SharedObjectArray<DCObject>> items(target.getAllDCObjects(0));
   for (const std::shared_ptr<DCObject> &item : *items)
   {
      // The type test is what makes the cast to DCItem valid; table items are passed over.
      if (item->getType() == DCO_TYPE_ITEM)
         scheduled += static_cast<DCItem *>(item.get())->scheduleThresholdRepeatEvents();
   }
   return scheduled;
}

void ScheduleActiveThresholdRepeats()
{
   ovlog_debug_tag(REPEAT_SCAN_TAG, 4, L"Scanning for active thresholds with repeat interval");
   // The filter admits data collection targets only, and the cast in the loop relies on it. The
   // array holds shared pointers, so the objects stay alive during the scan.
   std::unique_ptr<SharedObjectArray<NetObj>> targets =
       g_idxObjectById.getObjects([](NetObj *object) { return object->isDataCollectionTarget(); });
   for (const std::shared_ptr<NetObj> &object : *targets)
   {
      int scheduled = ScheduleTargetThresholdRepeats(*static_cast<DataCollectionTarget *>(object.get()));
      if (scheduled > 0)
         ovlog_debug_tag(REPEAT_SCAN_TAG, 5, L"Scheduled %u threshold repeat events for %ls [%u]", scheduled, object->getName(),
                         object->getId());
   }
   ovlog_debug_tag(REPEAT_SCAN_TAG, 4, L"Active threshold scan completed");
}
