// The activation of a standby that took the lease: the promotion hook starts
// one activation thread, which brings what the other node changed into this
// process, turns on the journal writer and runs the server activation. Any
// step that fails before the activation proper ends the process into
// standby without touching the lease, which then runs out for the other
// node; a failed activation gives the lease back first.
#include "ha-controller.h"
#include "pooled-connection.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-metadata.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovthread.h>

#define DEBUG_TAG L"ha"

static HAControllerServices s_services;

// Guards the thread handle and the shutdown mark, so that no activation
// starts once a shutdown has begun.
static Mutex s_activationLock;
static THREAD s_activationThread = INVALID_THREAD_HANDLE;
static bool s_shutdownStarted = false;

void HASetControllerServices(const HAControllerServices &services)
{
   s_services = services;
}

const HAControllerServices &HAGetControllerServices()
{
   return s_services;
}

[[noreturn]] static void FailActivation(const wchar_t *message)
{
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"%ls", message);
   HAExitIntoStandby();
}

static void CheckSchemaVersion()
{
   int32_t major = 0, minor = 0;
   bool known;
   {
      PooledConnection hdb;
      known = (hdb.get() != nullptr) && DBGetSchemaVersion(hdb, &major, &minor);
   }
   if (known && major == s_services.requiredSchemaMajor && minor == s_services.requiredSchemaMinor)
      return;
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                   L"Database schema version mismatch at activation (database %d.%d, server expects %d.%d); restarting into standby", major,
                   minor, s_services.requiredSchemaMajor, s_services.requiredSchemaMinor);
   HAExitIntoStandby();
}

// The standby's pooled connections may have outlived a restart of the
// database server, and each would fail its first statement: one of the
// loads below, taken for an empty table.
static void RenewDatabaseConnections()
{
   if (!DBConnectionPoolReset())
      FailActivation(L"Database connections cannot be renewed at activation; restarting into standby");
}

static void ReloadCaches(ConfigChangeMap *changedVariables)
{
   LoadMetaDataCache();
   ReloadConfigCache(changedVariables);
   if (s_services.reloadServerCaches)
      s_services.reloadServerCaches();
}

static void Call(const std::function<void()> &step)
{
   if (step)
      step();
}

static bool Check(const std::function<bool()> &step)
{
   return !step || step();
}

[[noreturn]] static void AbandonActivation()
{
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Server activation failed; restarting into standby");
   HASetFenced();
   HARunDemoteHook();
   HAReleaseLease();
   HAExitIntoStandby();
}

static void ActivationThread(int64_t term)
{
   ThreadSetName("HAActivation");
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Cluster lease acquired (term %lld), activating server", static_cast<long long>(term));
   RenewDatabaseConnections();
   CheckSchemaVersion();
   ConfigChangeMap changedVariables;
   ReloadCaches(&changedVariables);
   if (!InitIdTable())
      FailActivation(L"ID allocator rebase failed at activation; restarting into standby");
   Call(s_services.raiseRecordCounters);
   if (!HAChannelFinalizeSync())
      FailActivation(L"Warm state cannot be reconciled with the change journal; restarting to rebuild from database");
   if (!Check(s_services.reloadThresholdStates))
      FailActivation(L"Threshold state reload failed at activation; restarting into standby");
   Call(s_services.reloadObservationPointHosts);
   if (!HAJournalInitWriter())
      FailActivation(L"Change journal initialization failed at activation; restarting into standby");
   HAStartPromoteHook();
   if (!Check(s_services.activateServer))
      AbandonActivation();
   ConfigApplyChanges(changedVariables);
   if (s_services.announceActivation)
      s_services.announceActivation(term);
}

void HAOnPromotion(int64_t term)
{
   LockGuard guard(s_activationLock);
   if (s_shutdownStarted)
   {
      ovlog_debug_tag(DEBUG_TAG, 2, L"Ignoring cluster promotion (term %lld): server shutdown in progress", static_cast<long long>(term));
      return;
   }
   if (s_activationThread != INVALID_THREAD_HANDLE)
      return;
   s_activationThread = ThreadCreateEx(ActivationThread, term);
}

void HAWaitForActivation()
{
   THREAD thread;
   {
      LockGuard guard(s_activationLock);
      s_shutdownStarted = true;
      thread = s_activationThread;
      s_activationThread = INVALID_THREAD_HANDLE;
   }
   if (thread == INVALID_THREAD_HANDLE)
      return;
   ovlog_debug_tag(DEBUG_TAG, 2, L"Waiting for cluster activation to complete before shutdown");
   ThreadJoin(thread);
}
