// The chains of repeated activation events: each run finds the target and
// item again by identifier, so a chain holds nothing alive between runs.
#include "ovcore-datacoll-threshold.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovthreadpool.h>

// Runs each chain as a series of single delayed tasks. ScheduleThresholdRepeat queues
// ThresholdRepeatTask, which has the item post the event and then queues the same context again
// after the delay the item returned. The chain ends when the target or item is gone or the item
// returns 0.
static const wchar_t DEBUG_TAG_THRESHOLD_REPEAT[] = L"dc.thresholds";

// While this is null, requests to schedule are dropped silently, so the pool must exist before the
// first chain is started.
ThreadPool *g_thresholdEventThreadPool = nullptr;

void ScheduleThresholdRepeat(const ThresholdRepeatContext &context, uint32_t delaySeconds)
{
   // The pool counts in milliseconds: a delay of 300 seconds is passed as 300000.
   if (g_thresholdEventThreadPool != nullptr)
      ThreadPoolScheduleRelative(g_thresholdEventThreadPool, delaySeconds * 1000, ThresholdRepeatTask, context);
}

void ThresholdRepeatTask(const ThresholdRepeatContext &context)
{
   ovlog_debug_tag(DEBUG_TAG_THRESHOLD_REPEAT, 7, L"Processing repeat for target=%u dci=%u threshold=%u seq=%llu", context.targetId,
                   context.dciId, context.thresholdId, static_cast<unsigned long long>(context.sequence));
   std::shared_ptr<NetObj> object = FindObjectById(context.targetId);
   // Both tests must pass before the cast to DataCollectionOwner below.
   if (object == nullptr || !object->isDataCollectionTarget())
   {
      ovlog_debug_tag(DEBUG_TAG_THRESHOLD_REPEAT, 7, L"Target %u not found or not a data collection target", context.targetId);
      return;
   }
   std::shared_ptr<DCObject> item = std::static_pointer_cast<DataCollectionOwner>(object)->getDCObjectById(context.dciId, 0);
   if (item == nullptr || item->getType() != DCO_TYPE_ITEM)
   {
      ovlog_debug_tag(DEBUG_TAG_THRESHOLD_REPEAT, 7, L"DCI %u not found on target %u", context.dciId, context.targetId);
      return;
   }
   // The item decides whether the chain goes on, from the threshold's identifier and the sequence
   // number the chain started with.
   uint32_t next = std::static_pointer_cast<DCItem>(item)->postThresholdRepeatEvent(context.thresholdId, context.sequence);
   if (next == 0)
   {
      ovlog_debug_tag(DEBUG_TAG_THRESHOLD_REPEAT, 7, L"Not rescheduling repeat for target=%u dci=%u threshold=%u", context.targetId,
                      context.dciId, context.thresholdId);
      return;
   }
   ovlog_debug_tag(DEBUG_TAG_THRESHOLD_REPEAT, 6, L"Posted repeat for target=%u dci=%u threshold=%u, next in %us", context.targetId,
                   context.dciId, context.thresholdId, next);
   // The context is passed on unchanged, so the sequence number stays the same for the whole
   // chain.
   ScheduleThresholdRepeat(context, next);
}
