// The passive start-up of the server: every step from the log to the server
// modules, in the one order that works (the log first, the database before
// anything that reads a setting, the pool before anything that reads through
// it), then the activation or, on a cluster node, the warm standby.
#include "ovcore-business-assetgroup.h"
#include "ovcore-business-physical-links.h"
#include "ovcore-business-service.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-business.h"
#include "ovcore-classes-macdb.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-classes.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-comm.h"
#include "ovcore-config-tools.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-countries.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-dc-services.h"
#include "ovcore-events-duplicate-mac.h"
#include "ovcore-events.h"
#include "ovcore-kernel-ha-controller.h"
#include "ovcore-server-ha-controller.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-metadata.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-kernel-ndd.h"
#include "ovcore-nodes-agent-tunnel-mode.h"
#include "ovcore-nodes.h"
#include "ovcore-objects.h"
#include "ovcore-script-env-http-settings.h"
#include "ovcore-script-objects.h"
#include "ovcore-security-cas.h"
#include "ovcore-security.h"
#include "ovcore-server-folder-connections.h"
#include "ovcore-server-console.h"
#include "ovcore-server-ha-sync.h"
#include "ovcore-server-localadmin.h"
#include "ovcore-server.h"
#include "ovcore-sessions.h"
#include "ovcore-kernel-settings.h"
#include "ovcore-topology.h"
#include "ovcore-kernel-watchdog.h"
#include "server-internal.h"

#include <ovcp-notify-codes.h>
#include <ovdb.h>
#include <ovdirs.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtime.h>

#include <curl/curl.h>
#include <ovcurl.h>
#include <sched.h>

// Runs the start-up as three phases joined with short-circuit tests, so the first step that
// reports failure ends it and nothing after that step runs. InitializeEnvironment ends with an
// open connection pool, InitializeServerIdentity uses the pool to read settings and lock the
// database, and InitializeServices builds the thread pools, tables and modules on top. The steps
// hand each other few arguments; they share globals such as g_orvanedDataDir and g_szDbPassword,
// so their order matters. Initialize returns what the standby or the activation returns.
#define DEBUG_TAG L"startup"

ServerThreads g_serverThreads;

// A directory that is already set is kept. Must run before PrepareDataDirectory and
// InitServerCryptography, which take g_orvanedDataDir as it stands.
static void SetDefaultDirectories()
{
   if (g_orvanedLibDir[0] == 0)
   {
      GetOrvaneDirectory(ovDirLibraries, g_orvanedLibDir, MAX_PATH);
      ovlog_debug_tag(DEBUG_TAG, 1, L"LIB directory set to %ls", g_orvanedLibDir);
   }
   if (g_orvanedDataDir[0] == 0)
      GetOrvaneDirectory(ovDirData, g_orvanedDataDir, MAX_PATH);
}

static void ApplyProcessAffinity()
{
   // -1 means no restriction. Taken as a mask it would have all 32 bits set and would tie the
   // process to CPUs 0 to 31 on a larger machine.
   if (g_processAffinityMask == -1)
      return;
   cpu_set_t set;
   CPU_ZERO(&set);
   // Bit n stands for CPU n, so a mask of 5 (binary 101) selects CPUs 0 and 2. The shifted one is
   // unsigned because bit 31 would not fit a signed int.
   for (int cpu = 0; cpu < 32; cpu++)
   {
      if (static_cast<uint32_t>(g_processAffinityMask) & (1u << cpu))
         CPU_SET(cpu, &set);
   }
   // Process ID 0 means the calling thread. Threads it creates from here on inherit the mask, so
   // the call comes before the administration listener and the thread pools.
   if (sched_setaffinity(0, sizeof(set), &set) == 0)
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Process affinity mask set to 0x%08X", static_cast<uint32_t>(g_processAffinityMask));
}

static void InitHttpClient()
{
   if (!InitializeLibCURL())
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"libcurl initialization failed, HTTP client functionality will be unavailable");
}

static void StartLocalAdminInterface()
{
   if (IsServerFlagSet(AF_ENABLE_LOCAL_ADMIN_INTERFACE))
      ThreadCreate(LocalAdminListenerThread);
   else
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Local administration interface is disabled by configuration");
}

static bool ObtainDatabasePassword()
{
   // A single question mark asks for the real password to be supplied at run time.
   // StartLocalAdminInterface has been called by then, so an enabled listener thread already
   // exists while this blocks.
   if (!wcscmp(g_szDbPassword, L"?"))
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Server is waiting for database password to be supplied");
      if (!WaitForDatabasePassword())
      {
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Server start-up cancelled while waiting for database password");
         return false;
      }
      ovlog_debug_tag(DEBUG_TAG, 1, L"Database password received");
   }
   // Both run after a supplied password too, and before ConnectToDatabase, which works with
   // whatever credentials they leave.
   ExecuteDatabasePasswordCommand();
   LoadVaultDatabaseCredentials();
   return true;
}

static bool ConnectAndCheckDatabase()
{
   db_handle_t *hdb = ConnectToDatabase();
   if (hdb == nullptr)
      return false;
   // The script runs ahead of CheckDatabase, so the check sees the database as the script left it.
   if (g_startupSqlScriptPath[0] != 0)
      ExecuteSQLCommandFile(g_startupSqlScriptPath, hdb);
   if (!CheckDatabase(hdb))
   {
      // Until the check has passed, the handle belongs to this function and is closed here; after
      // that it goes to StartConnectionPool.
      DBDisconnect(hdb);
      return false;
   }
   return StartConnectionPool(hdb);
}

static void ApplyLongRunningQueryThreshold()
{
   uint32_t threshold = ConfigReadULong(L"LongRunningQueryThreshold", 0);
   // Zero, also the default, leaves the database library's own threshold alone. A value of 500
   // sets half a second.
   if (threshold == 0)
      return;
   DBSetLongRunningThreshold(threshold);
   ovlog_write_tag(OVLOG_INFO, L"db", L"Long running query threshold set at %u milliseconds", threshold);
}

// Nothing here can stop the start: no result is tested, unlike InitIdTable before it and
// LoadServerModules after it.
static void LoadStartupData()
{
   LoadCountryCodes();
   LoadCurrencyCodes();
   LoadOUIDatabase();
   LoadWellKnownPorts();
   LoadScripts();
   LoadMIBTree();
   RegisterEventReferenceCollectors();
   InitPersistentStorage();
   StartWatchdog();
}

static void InitModuleInterfaces()
{
   InitDeviceBackupInterface();
   InitDataExport();
   InitCloudConnectors();
   InitTrafficConnectors();
}

// A cluster node starts as a warm standby: objects and alarms in memory,
// following the active node's journal until it takes the lease.
static bool StartWarmStandby()
{
   // Taken before alarms and objects are loaded. If the head is 100 and the active node writes
   // entry 101 during the load, the watermark of 100 still leaves 101 to be applied; a head read
   // afterwards could skip a change that the loaded state lacks. Zero is valid, only a negative
   // value is a failure.
   int64_t journalHead = HAJournalComputeHead();
   if (journalHead < 0)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot read cluster change journal head");
      return false;
   }
   if (!InitAlarmManager())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to load alarms from database");
      return false;
   }
   LoadNetworkDeviceDrivers();
   InitObjects();
   if (!LoadObjects())
      return false;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Warm standby state loaded (change journal watermark %lld)",
                   static_cast<long long>(journalHead));
   // The sync handler, the value sink and the TLS set-up are all registered before
   // HAStartController, so they are in place when the controller starts.
   HAChannelSetSyncHandler(HAApplyJournalEntries, journalHead);
   HADataFeedSetValueSink(HAFeedValueToItem);
   InitClientSessionManager();
   g_serverThreads.clientListener = StartClientListener();
   StartRestAPIServer();
   RegisterClusterControllerServices();
   HAChannelSetServerTlsSetup(SetupServerTlsContext);
   if (!HAStartController())
      return false;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Server is running in cluster standby mode");
   return true;
}

// Steps up to the open database; nothing here reads a configuration variable.
static bool InitializeEnvironment()
{
   if (!OpenServerLog())
      return false;
   LogStartupHeader();
   SetDefaultDirectories();
   ApplyProcessAffinity();
   LogHardwareId();
   InitLocalNetInfo();
   InitHttpClient();
   if (!LoadDatabaseDriver())
      return false;
   StartLocalAdminInterface();
   return ObtainDatabasePassword() && ConnectAndCheckDatabase();
}

// Steps that read the database through the pool, up to the locked database.
static bool InitializeServerIdentity()
{
   ApplyLongRunningQueryThreshold();
   LoadMetaDataCache();
   if (!InitServerId())
      return false;
   if (!HALoadConfig())
      return false;
   if (!AcquireDatabaseLock())
      return false;
   LoadConfigCache();
   LoadGlobalConfig();
   ReadScriptHttpRequestSettings();
   UpdateAgentReverseTunnelMode();
   CASReadSettings();
   return true;
}

static bool InitializeServices()
{
   if (!PrepareDataDirectory(g_orvanedDataDir))
      return false;
   if (!InitServerCryptography(g_orvanedDataDir))
      return false;
   InitCertificates();
   if (!InitRestAPI())
      return false;
   CreateServerThreadPools();
   if (!InitIdTable())
      return false;
   ovlog_debug_tag(DEBUG_TAG, 2, L"ID table created");
   LoadStartupData();
   if (!LoadServerModules())
      return false;
   InitModuleInterfaces();
   SetMacDbDuplicateReporter(PostDuplicateMacEvent);
   SetPhysicalLinksChangeNotifier([] { NotifyClientSessions(NOTIFY_PHYSICAL_LINKS_CHANGED, 0); });
   SetBusinessServiceCheckObservers({NotifyClientsOnBusinessServiceCheckUpdate, NotifyClientsOnBusinessServiceCheckDelete});
   return true;
}

bool Initialize()
{
   RegisterComponent(L"CORE");
   ConnectServerFolders();
   SetRemoteConsoleHandlers(ProcessConsoleCommand, [] { InitiateShutdownW(SHUTDOWN_FROM_REMOTE_CONSOLE); });
   g_serverStartTime = time(nullptr);
   // Kept apart from g_serverStartTime, which counts whole seconds, to give the duration in
   // milliseconds. The figure includes any wait for the database password.
   int64_t startTime = GetCurrentTimeMs();

   if (!InitializeEnvironment() || !InitializeServerIdentity() || !InitializeServices())
      return false;

   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Passive initialization completed in %d milliseconds",
                   static_cast<int>(GetCurrentTimeMs() - startTime));
   return HAIsClusterMode() ? StartWarmStandby() : ActivateServer();
}
