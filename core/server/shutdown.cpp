// The ordered stop of the server: producers stop before their consumers, all
// modified data reaches the database, and the database lock goes last, once
// nothing writes any more. The fast form is for an operating system that is
// going down and saves only what must not be lost.
#include "ovcore-ai.h"
#include "ovcore-comm.h"
#include "ovcore-datacoll.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-dc-services.h"
#include "ovcore-events.h"
#include "ovcore-kernel-ha-controller.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-datacoll-template-updates.h"
#include "ovcore-objects.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-script-env.h"
#include "ovcore-script-objects.h"
#include "ovcore-security.h"
#include "ovcore-server-housekeeper.h"
#include "ovcore-server.h"
#include "ovcore-sessions.h"
#include "ovcore-kernel-watchdog.h"
#include "server-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvagent.h>
#include <ovsrvflags.h>

#include <atomic>
#include <cstdlib>

#define DEBUG_TAG L"shutdown"

static std::atomic<int> s_shutdownReason{SHUTDOWN_DEFAULT};
// A stop asked for from two places at once (console, session, service
// manager) runs once; the later caller leaves it to the first.
static std::atomic<bool> s_shutdownStarted{false};

// Set once the shutdown has run to its end, whichever thread ran it.
static Condition s_shutdownCompleted(true);

static bool ClaimShutdown()
{
   return !s_shutdownStarted.exchange(true);
}

// Outside a service the thread that runs the shutdown ends the process; a
// caller returning early would let the launcher end it first, with data not
// yet saved and exit code 0.
static void WaitForShutdownOwner()
{
   if (IsServerFlagSet(AF_DAEMON))
      return;
   for (;;)
      ThreadSleep(60);
}

static const wchar_t *ShutdownReasonText()
{
   return GetShutdownReasonText(static_cast<ShutdownReason>(s_shutdownReason.load()));
}

static void EndProcessUnlessService()
{
   if (!IsServerFlagSet(AF_DAEMON))
      exit(GetServerExitCode());
}

// A database that stopped answering (a corrupted file the pool cannot
// reopen, a server gone for good) must not keep the process alive.
static const uint32_t DATABASE_WAIT_AT_SHUTDOWN_MS = 30000;

// False when no connection came in time; then nothing was saved, and the
// steps that write later (identifier counters, lock) are left out as well.
static bool SaveModifiedData()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionWithin(DATABASE_WAIT_AT_SHUTDOWN_MS);
   if (hdb == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"No database connection within %u seconds: objects, users, persistent storage and identifier counters were "
                      L"not saved and the database lock was not released",
                      DATABASE_WAIT_AT_SHUTDOWN_MS / 1000);
      return false;
   }
   SaveObjects(hdb, -1, true);
   ovlog_debug_tag(DEBUG_TAG, 2, L"All objects saved to database");
   SaveUsers(hdb, -1);
   ovlog_debug_tag(DEBUG_TAG, 2, L"All users saved to database");
   SavePersistentStorage(hdb, -1);
   ovlog_debug_tag(DEBUG_TAG, 2, L"All persistent storage values saved");
   DBConnectionPoolReleaseConnection(hdb);
   return true;
}

static void StopWriters()
{
   ShutdownAlarmManager();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Alarm manager stopped");
   StopThresholdStateWriter();
   StopDBWriter();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Database writer stopped");
}

static void StopServices()
{
   ShutdownAIMessageManager();
   StopAITaskScheduler();
   StopAIOperatorScheduler();
   ShutdownRestAPI();
   ThreadJoin(g_serverThreads.statCollector);
   StopPackageDeploymentManager();
   StopHouseKeeper();
   ShutdownV5DataMigration();
   if (g_dbSyntax == DB_SYNTAX_TSDB && IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA))
      ShutdownStorageClassMigration();
   ShutdownTaskScheduler();
   StopSNMPAgent();
   StopSnmpTrapReceiver();
   ShutdownCacheLoaderQueue();
   StopTemplateUpdateThread();
   ShutdownDataCollector();
}

static void StopListenersAndReceivers()
{
   ThreadJoin(g_serverThreads.pollManager);
   ThreadJoin(g_serverThreads.syncer);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Waiting for listener threads to stop");
   ThreadJoin(g_serverThreads.tunnelListener);
   ThreadJoin(g_serverThreads.clientListener);
   ThreadJoin(g_serverThreads.mobileDeviceListener);

   CloseAgentTunnels();
   StopSyslogServer();
   StopWindowsEventProcessing();
   StopOtelLogProcessing();
}

static void StopEventProcessing()
{
   ovlog_debug_tag(DEBUG_TAG, 2, L"Waiting for event processor to stop");
   StopEventProcessor();
   ThreadJoin(g_serverThreads.eventProcessor);
   ThreadSleepMs(1000);
   ovlog_debug_tag(DEBUG_TAG, 2, L"All threads were notified, continue with shutdown");
}

static void ShutdownSubsystems()
{
   ShutdownUsers();
   ShutdownPersistentStorage();
   ShutdownPerfDataStorageDrivers();
   ShutdownActions();
   ShutdownEventSubsystem();
   ShutdownIncidentManager();
   ShutdownChatBots();
   ShutdownNotificationChannels();
   ShutdownEventForwarders();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Event processing stopped");
}

static void DestroyActivationThreadPools()
{
   if (g_syncerThreadPool != nullptr)
      ThreadPoolDestroy(g_syncerThreadPool);
   g_syncerThreadPool = nullptr;
   if (g_discoveryThreadPool != nullptr)
      ThreadPoolDestroy(g_discoveryThreadPool);
   g_discoveryThreadPool = nullptr;
}

static void ReleaseDatabase()
{
   ShutdownDatabase();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Database driver unloaded");
}

static void BeginShutdown()
{
   SetServerFlag(AF_SHUTDOWN);
   InitiateProcessShutdown();
}

static void ShutdownActiveServer()
{
   NotifyClientSessions(NOTIFY_SHUTDOWN, 0);
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Orvane Server stopped %ls", ShutdownReasonText());
   BeginShutdown();
   WakeupSyncerThread();
   StopAllScriptVMs();
   ovlog_debug_tag(DEBUG_TAG, 2, L"All OVSL VMs signalled to stop");

   CallModulesShutdown();
   StopServices();
   StopListenersAndReceivers();
   StopEventProcessing();
   bool databaseReachable = SaveModifiedData();

   DestroyActivationThreadPools();
   StopWriters();
   ShutdownSubsystems();

   DisableAgentConnections();
   CleanupObjects();
   DestroyServerThreadPools();

   WaitForWatchdogThread();
   if (databaseReachable)
      SaveIdCounters();
   HAStopController();
   if (databaseReachable)
      UnlockDatabase();
   ReleaseDatabase();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Server shutdown complete");
   ovlog_close();
   FreeServerKey();
   CleanupServerCertificates();
}

static void ShutdownStandbyNode()
{
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Orvane Server stopped %ls (standby mode)", ShutdownReasonText());
   BeginShutdown();
   ShutdownRestAPI();
   ThreadJoin(g_serverThreads.clientListener);
   HAStopController();
   WaitForWatchdogThread();
   ReleaseDatabase();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Server shutdown complete");
   ovlog_close();
}

void Shutdown()
{
   if (!ClaimShutdown())
   {
      WaitForShutdownOwner();
      return;
   }
   HAWaitForActivation();
   if (IsServerActivated())
      ShutdownActiveServer();
   else
      ShutdownStandbyNode();
   s_shutdownCompleted.set();
   EndProcessUnlessService();
}

void WaitForShutdownCompletion()
{
   s_shutdownCompleted.wait(INFINITE);
}

void InitiateShutdownW(ShutdownReason reason)
{
   if (!s_shutdownStarted)
      s_shutdownReason = reason;
   Shutdown();
}

// The writers and the alarm manager still hold rows for the database, so
// they stop before the lock is released: another server may take the
// database the moment the lock is gone.
void FastShutdown(ShutdownReason reason)
{
   if (!ClaimShutdown())
      return;
   s_shutdownReason = reason;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Orvane Server stopped %ls using fast shutdown procedure", ShutdownReasonText());
   BeginShutdown();
   StopAllScriptVMs();
   HAWaitForActivation();

   const wchar_t *result;
   if (HAIsFenced() || (HAIsClusterMode() && !IsServerActivated()))
   {
      result = L"Server shutdown complete (passive cluster node, database state not modified)";
   }
   else
   {
      bool databaseReachable = SaveModifiedData();
      StopWriters();
      if (databaseReachable)
         UnlockDatabase();
      result = L"Server shutdown complete";
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"%ls", result);
   ovlog_close();
   s_shutdownCompleted.set();
}
