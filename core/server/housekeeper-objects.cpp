// The object steps of a housekeeper run. They walk copies of the object
// lists, so objects may come and go meanwhile.
#include "housekeeper-internal.h"
#include "ovcore-classes-housekeeping.h"
#include "ovcore-nodes-housekeeping.h"

#include <ovcore-comm-package-jobs.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-objects-indexes.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>

// Carries out the part of a housekeeper run that works on objects, then queues follow-up updates.
// RunHousekeeperObjectSteps removes subnets and nodes first, clears collected data through
// ClearCollectedDataStep, and then walks one list of the remaining objects twice, for geolocation
// history and for runtime data. QueueHousekeeperUpdates is separate and needs no database handle.
// A configuration variable can switch the collected data step off, which also skips the aggregate
// rows.
static void ClearCollectedDataStep(db_handle_t *hdb, HousekeeperThrottle &throttle, const std::atomic<bool> &shutdown)
{
   if (ConfigReadBoolean(L"Housekeeper.DisableCollectedDataCleanup", false))
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Collected DCI data cleanup disabled");
      return;
   }
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing collected DCI data");
   // Chooses the wording of the debug line and nothing else; ClearCollectedData is not told of it.
   bool dropChunks = (g_dbSyntax == DB_SYNTAX_TSDB) && IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA);
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 4, dropChunks ? L"Using drop_chunks()" : L"Using DELETE statements");
   ClearCollectedData(
       hdb, [&throttle] { return throttle.check(); }, shutdown);
   if (g_dbSyntax != DB_SYNTAX_TSDB)
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing expired DCI aggregate rows");
      CleanupAggregatedData(hdb, [&throttle] { return throttle.check(); });
   }
}

void RunHousekeeperObjectSteps(db_handle_t *hdb, time_t now, HousekeeperThrottle &throttle, const std::atomic<bool> &shutdown)
{
   if (IsServerFlagSet(AF_DELETE_EMPTY_SUBNETS))
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Checking for empty subnets");
      DeleteEmptySubnets();
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 7, L"Empty subnet check completed");
   }

   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Checking for expired decommissioned nodes");
   DeleteExpiredDecommissionedNodes(time(nullptr));

   ClearCollectedDataStep(hdb, throttle, shutdown);

   // The shared pointers in this list keep its objects alive until both loops are done, even if
   // one is deleted meanwhile.
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing geolocation data");
   // With now at 1700000000 and 90 days, the cutoff is 1700000000 - 7776000 = 1692224000. The cast
   // comes before the multiplication, so a very long retention does not overflow 32 bits.
   int64_t cutoff = static_cast<int64_t>(now) - static_cast<int64_t>(ConfigReadULong(L"Geolocation.History.RetentionTime", 90)) * 86400;
   for (const std::shared_ptr<NetObj> &object : *objects)
   {
      object->cleanGeoLocationHistoryTable(hdb, cutoff);
      throttle.check();
   }

   InitiateTemplatePolicyValidation();

   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Saving object runtime data");
   for (const std::shared_ptr<NetObj> &object : *objects)
      object->saveRuntimeData(hdb);

   RemoveExpiredPackageDeploymentJobs(hdb);
}

void QueueHousekeeperUpdates()
{
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Queue template updates");
   QueueTemplateUpdates();
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Queue cluster updates");
   QueueClusterUpdates();
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Queue data collection configuration synchronization with agents");
   QueueDataCollectionSyncWithAgents();
}
