// The object syncer: a thread that makes the database follow memory, one
// save pass every "Objects.SyncInterval" seconds or at once on request, and
// the pass itself, which the shutdown runs once more in full. Each object's
// save or delete is one transaction (object-transactions.h); its change bits
// are cleared only after the commit, and only those the save wrote. A client's
// change may have saved an object already, which the pass then finds clean.
#include "hook-list.h"
#include "object-transactions.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-syncer-stats.h"
#include "ovcore-objects.h"
#include "ovcore-objects-syncer-steps.h"
#include "ovcore-kernel-watchdog.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <vector>

ThreadPool *g_syncerThreadPool = nullptr;

static const wchar_t *const SYNCER_TAG = L"sync";
static const wchar_t *const OBJECT_SYNC_TAG = L"obj.sync";

static Condition s_syncerWakeup(false);
static std::atomic<int32_t> s_outstandingSaves{0};
// Set by the save that leaves none outstanding, so that the pass (and a
// stop) goes on at once rather than at its next second.
static Condition s_lastSaveDone(true);

static void SaveObjectTask(const std::shared_ptr<NetObj> &object)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   WriteObjectsInTransaction(hdb, {object.get()});
   DBConnectionPoolReleaseConnection(hdb);
   if (--s_outstandingSaves == 0)
      s_lastSaveDone.set();
}

static void DeleteObjectRows(db_handle_t *hdb, NetObj *object)
{
   ovlog_debug_tag(OBJECT_SYNC_TAG, 5, L"Object %ls [%u] marked for deletion", object->getName(), object->getId());
   WriteObjectsInTransaction(hdb, {object});
}

static void SaveModifiedObject(db_handle_t *hdb, const std::shared_ptr<NetObj> &object, bool fullSave)
{
   if (fullSave)
      object->setModified(CHANGE_PROPERTIES);
   ovlog_debug_tag(OBJECT_SYNC_TAG, 5, L"Object %ls [%u] modified with flags %08X", object->getName(), object->getId(), object->getModified());
   if (g_syncerThreadPool != nullptr)
   {
      s_outstandingSaves++;
      ThreadPoolExecute(g_syncerThreadPool, SaveObjectTask, object);
   }
   else
   {
      WriteObjectsInTransaction(hdb, {object.get()});
   }
}

static void WaitForOutstandingSaves(int watchdogIndex)
{
   while (s_outstandingSaves > 0)
   {
      ovlog_debug_tag(SYNCER_TAG, 7, L"Waiting for outstanding object save requests (%d requests in queue)", s_outstandingSaves.load());
      // A save may have ended the count while others were still queued.
      s_lastSaveDone.reset();
      if (s_outstandingSaves > 0)
         s_lastSaveDone.wait(1000);
      WatchdogNotify(watchdogIndex);
   }
}

// Runtime data writes only what changed since its last commit, mostly
// nothing: a transaction for many objects spares a commit for each. A
// batch that fails is written again object by object, so one object's
// refused row does not lose the others'.
static void SaveRuntimeDataInBatches(db_handle_t *hdb, const std::vector<NetObj *> &objects, int watchdogIndex)
{
   static const size_t BATCH_SIZE = 1000;
   for (size_t start = 0; start < objects.size(); start += BATCH_SIZE)
   {
      WatchdogNotify(watchdogIndex);
      size_t end = std::min(start + BATCH_SIZE, objects.size());
      bool saved = DBBegin(hdb);
      for (size_t i = start; saved && i < end; i++)
         saved = objects[i]->saveRuntimeData(hdb);
      if (saved && DBCommit(hdb))
         continue;
      DBRollback(hdb);
      ovlog_debug_tag(SYNCER_TAG, 4, L"Runtime data of objects %zu to %zu not saved together, saving them one by one", start, end - 1);
      for (size_t i = start; i < end; i++)
      {
         if (!objects[i]->saveRuntimeData(hdb))
            ovlog_write_tag(OVLOG_ERROR, SYNCER_TAG, L"Runtime data of object %ls [%u] not saved", objects[i]->getName(), objects[i]->getId());
      }
   }
}

void SaveObjects(db_handle_t *hdb, int watchdogIndex, bool finalPass)
{
   s_outstandingSaves = 0;
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   ovlog_debug_tag(SYNCER_TAG, 5, L"%d objects to process", objects->size());
   std::vector<NetObj *> unmodified;
   for (int i = 0; i < objects->size(); i++)
   {
      WatchdogNotify(watchdogIndex);
      const std::shared_ptr<NetObj> &object = objects->getShared(i);
      ovlog_debug_tag(OBJECT_SYNC_TAG, 8, L"Object %ls [%u] at index %d", object->getName(), object->getId(), i);
      if (object->isDeleted())
         DeleteObjectRows(hdb, object.get());
      else if (object->getModified() != 0)
         SaveModifiedObject(hdb, object, finalPass);
      else if (finalPass)
         unmodified.push_back(object.get());
   }
   if (g_syncerThreadPool != nullptr)
      WaitForOutstandingSaves(watchdogIndex);
   SaveRuntimeDataInBatches(hdb, unmodified, watchdogIndex);
   ovlog_debug_tag(SYNCER_TAG, 5, L"Save objects completed");
}

static HookList<SyncerSaveStep> s_saveSteps;

void AddSyncerSaveStep(const SyncerSaveStep &step)
{
   s_saveSteps.add(step);
}

static void SaveEverything(int watchdogIndex)
{
   int64_t startTime = GetCurrentTimeMs();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveObjects(hdb, watchdogIndex, false);
   for (const SyncerSaveStep &step : s_saveSteps)
   {
      ovlog_debug_tag(SYNCER_TAG, 5, L"Saving %ls", step.what);
      step.save(hdb, watchdogIndex);
   }
   DBConnectionPoolReleaseConnection(hdb);
   RecordSyncerRun(startTime, GetCurrentTimeMs() - startTime);
}

static void SyncerThread()
{
   ThreadSetName("Syncer");
   int syncInterval = ConfigReadInt(L"Objects.SyncInterval", 60);
   uint32_t watchdogIndex = WatchdogAddThread(L"Syncer Thread", 30);
   ovlog_debug_tag(SYNCER_TAG, 1, L"Syncer thread started, sync_interval %u seconds", syncInterval);
   WatchdogStartSleep(watchdogIndex);
   while (!IsServerFlagSet(AF_SHUTDOWN))
   {
      s_syncerWakeup.wait(static_cast<uint32_t>(syncInterval) * 1000);
      WatchdogNotify(watchdogIndex);
      ovlog_debug_tag(SYNCER_TAG, 7, L"Syncer wakeup");
      // The wake-up of the shutdown saves nothing: the shutdown runs the last,
      // full pass itself, with a connection it waits for only so long.
      if (IsServerFlagSet(AF_SERVER_INITIALIZED) && !IsServerFlagSet(AF_DB_CONNECTION_LOST) && !IsServerFlagSet(AF_SHUTDOWN))
         SaveEverything(watchdogIndex);
      WatchdogStartSleep(watchdogIndex);
      ovlog_debug_tag(SYNCER_TAG, 7, L"Syncer run completed");
   }
   ovlog_debug_tag(SYNCER_TAG, 1, L"Syncer thread terminated");
}

THREAD StartObjectSyncer()
{
   return ThreadCreateEx(SyncerThread);
}

void WakeupSyncerThread()
{
   s_syncerWakeup.set();
}
