// When AI anomaly profiles are built: one item's profile on the main pool
// at a script's request, and the daily task that renews every stale profile
// and comes back within hours for those that failed.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-anomaly.h"
#include "ovcore-datacoll-target-indexes.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-script-services.h"
#include "ovcore-dc-services.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#include <cwchar>
#include <memory>

#define DEBUG_TAG L"ai.anomaly"

namespace
{
// A profile younger than this is not renewed by the daily task.
constexpr time_t PROFILE_MAX_AGE = 43199;
// Three retries an hour apart fall well within PROFILE_MAX_AGE, so a retry skips the profiles that
// the first run has just built and works on those that failed.
constexpr time_t RETRY_DELAY = 3600;
constexpr int MAX_RETRIES = 3;
// Sets bits 0 to 60, the rights under which the retry is scheduled.
constexpr uint64_t ALL_SYSTEM_RIGHTS = (UINT64_C(1) << 61) - 1;
const wchar_t REGENERATION_TASK[] = L"System.RegenerateAnomalyProfiles";

// Null for an unknown id and for an object of another kind; the kind check is what makes the
// static cast valid.
std::shared_ptr<DataCollectionTarget> TargetById(uint32_t id)
{
   std::shared_ptr<NetObj> object = FindObjectById(id);
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return nullptr;
   return std::static_pointer_cast<DataCollectionTarget>(object);
}

// Null when the item is gone or is not of the single-value type, which the cast to DCItem relies
// on.
std::shared_ptr<DCItem> SingleValueItem(const DataCollectionTarget &target, uint32_t dciId)
{
   std::shared_ptr<DCObject> dci = target.getDCObjectById(dciId, 0, true);
   if ((dci == nullptr) || (dci->getType() != DCO_TYPE_ITEM))
      return nullptr;
   return std::static_pointer_cast<DCItem>(dci);
}

struct RegenerationCounts
{
   int success = 0;
   int failed = 0;
   int skipped = 0;
};

// Handles only items flagged for AI detection, one after another, and adds each to exactly one of
// the counts.
void RegenerateTargetProfiles(const DataCollectionTarget &target, time_t now, RegenerationCounts *counts)
{
   std::unique_ptr<SharedObjectArray<DCObject>> items(target.getAllDCObjects(0));
   for (const std::shared_ptr<DCObject> &item : *items)
   {
      if ((item->getType() != DCO_TYPE_ITEM) || !(item->getFlags() & DCObject::ANOMALY_DETECTION_AI))
         continue;
      time_t profileTime = static_cast<const DCItem &>(*item).getAnomalyProfileTimestamp();
      // An item without a profile has time 0 and is always built. At an age of 43199 seconds a
      // profile is still skipped; one second later it is renewed.
      if ((profileTime > 0) && (now - profileTime <= PROFILE_MAX_AGE))
      {
         counts->skipped++;
         continue;
      }
      // Found again, as the walk may have outlived the item or its owner.
      std::shared_ptr<DataCollectionTarget> owner = TargetById(target.getId());
      // An item or owner that has vanished counts as failed, as does an item with too little
      // history, so either can cause a retry.
      std::shared_ptr<DCItem> dci = (owner != nullptr) ? SingleValueItem(*owner, item->getId()) : nullptr;
      if ((dci != nullptr) && GenerateAnomalyProfile(dci, owner))
         counts->success++;
      else
         counts->failed++;
   }
}
} // namespace

// Only the ids are handed to the pool, and both objects are looked up when the job runs, as they
// may be deleted in between. The age of an existing profile is not checked, so a request always
// tries to build a new one. The outcome shows only in the log.
void GenerateAnomalyProfileAsync(uint32_t dciId, uint32_t ownerId)
{
   ThreadPool *pool = ThreadPoolGetByName(L"MAIN");
   if (pool == nullptr)
      return;
   ThreadPoolExecute(pool,
                     [dciId, ownerId]
                     {
                        std::shared_ptr<DataCollectionTarget> owner = TargetById(ownerId);
                        if (owner == nullptr)
                        {
                           ovlog_debug_tag(DEBUG_TAG, 5, L"GenerateAnomalyProfileAsync: node [%u] not found or not a DC target", ownerId);
                           return;
                        }
                        std::shared_ptr<DCItem> dci = SingleValueItem(*owner, dciId);
                        if (dci == nullptr)
                        {
                           ovlog_debug_tag(DEBUG_TAG, 5, L"GenerateAnomalyProfileAsync: DCI [%u] not found on node [%u]", dciId, ownerId);
                           return;
                        }
                        GenerateAnomalyProfile(dci, owner);
                     });
}

void RegenerateAnomalyProfiles(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   ovlog_debug_tag(DEBUG_TAG, 3, L"RegenerateAnomalyProfiles: starting scheduled profile regeneration");
   const wchar_t *retryText = (parameters != nullptr) ? parameters->m_persistentData : nullptr;
   // The retry number travels as text in the task's persistent data. Missing, empty or non-numeric
   // text counts as 0, the regular run.
   int retry = ((retryText != nullptr) && (*retryText != 0)) ? static_cast<int>(wcstol(retryText, nullptr, 10)) : 0;
   // Ages and the retry time are both measured from the start of the run, however long the
   // assistant takes.
   time_t now = time(nullptr);
   RegenerationCounts counts;
   SharedObjectArray<NetObj> targets = AllDataCollectionTargets();
   for (const std::shared_ptr<NetObj> &object : targets)
      RegenerateTargetProfiles(static_cast<const DataCollectionTarget &>(*object), now, &counts);
   ovlog_debug_tag(DEBUG_TAG, 3, L"RegenerateAnomalyProfiles: completed - success=%d, failed=%d, skipped=%d", counts.success, counts.failed,
                   counts.skipped);
   // A regular run with failures schedules retry 1, and so on up to retry 3, which schedules
   // nothing more: four runs at most.
   if ((counts.failed == 0) || (retry >= MAX_RETRIES))
      return;
   wchar_t nextRetry[16];
   swprintf(nextRetry, 16, L"%d", retry + 1);
   AddOneTimeScheduledTask(REGENERATION_TASK, now + RETRY_DELAY, nextRetry, nullptr, 0, 0, ALL_SYSTEM_RIGHTS, L"", nullptr, true);
   ovlog_debug_tag(DEBUG_TAG, 4, L"RegenerateAnomalyProfiles: scheduled retry %d in 1 hour", retry + 1);
}
