// The activation: everything that makes a passively initialised server run,
// in order. A failed step leaves what it started running; the caller stops
// the process. A load that cannot read its table fails the activation of a
// cluster node, which is tried again, since a node taking over must not serve
// from half-loaded state; a single server's start logs it and goes on.
#include "ovcore-events-builder.h"
#include "ovcore-ai.h"
#include "ovcore-business.h"
#include "ovcore-classes.h"
#include "ovcore-comm.h"
#include "ovcore-config-tools.h"
#include "ovcore-config-tools-netconf-queries.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll.h"
#include "ovcore-dc-services.h"
#include "ovcore-events.h"
#include "ovcore-kernel-ha-controller.h"
#include "ovcore-nodes-ha-cluster.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-server-housekeeper.h"
#include "ovcore-kernel-metadata.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-kernel-ndd.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-nodes-beacon.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-script-objects-query-store.h"
#include "ovcore-script-objects.h"
#include "ovcore-security-users.h"
#include "ovcore-security.h"
#include "ovcore-server.h"
#include "ovcore-sessions-config-import.h"
#include "ovcore-sessions-reporting.h"
#include "ovcore-sessions.h"
#include "ovcore-server-statcoll.h"
#include "ovcore-topology.h"
#include "server-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovtime.h>

#define DEBUG_TAG L"startup"

ThreadPool *g_discoveryThreadPool = nullptr;

// The poll manager keeps this for its whole life, so it outlives the activation.
static Condition s_pollManagerReady(true);

static bool Fail(const wchar_t *message)
{
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"%ls", message);
   return false;
}

bool CheckActivationLoad(bool loaded, const wchar_t *what)
{
   if (loaded)
      return true;
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to load %ls from database", what);
   return !HAIsClusterMode();
}

static bool LoadUsersAndEvents()
{
   StartDBWriter();
   StartThresholdStateWriter();
   InitAIAssistant();
   if (!CheckActivationLoad(Load2FAMethods(), L"two-factor authentication methods"))
      return false;
   InitUsers();
   if (!LoadUsers())
      return Fail(L"Unable to load users and user groups from database (probably database is corrupted)");
   if (!CheckActivationLoad(LoadAuthenticationTokens(), L"authentication tokens"))
      return false;
   ovlog_debug_tag(DEBUG_TAG, 2, L"User accounts loaded");
   InitAuditLog();

   if (!InitEventSubsystem() || !CheckActivationLoad(LoadAlarmCategories(), L"alarm categories"))
      return false;
   if (!HAIsClusterMode() && !InitAlarmManager())
      return false;
   StartAlarmManagerThreads();
   if (!InitIncidentManager())
      return false;
   return CheckActivationLoad(LoadGeoAreas(), L"geo areas") && CheckActivationLoad(LoadObjectCategories(), L"object categories") &&
          CheckActivationLoad(LoadSshKeys(), L"SSH keys");
}

static bool LoadObjectModel()
{
   if (!HAIsClusterMode())
   {
      LoadNetworkDeviceDrivers();
      InitObjects();
      if (!LoadObjects())
         return false;
   }
   ActivateObjectStore();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Objects loaded and initialized");

   if (!HAIsClusterMode())
      InitClientSessionManager();
   if (!CheckActivationLoad(LoadObservationPointHosts(), L"observation point hosts"))
      return false;
   if (!EnsureLocalManagementNode())
      return Fail(L"Orvane server cannot create node object for itself - probably because platform subagent cannot be loaded (check above "
                  L"error messages, if any)");

   HAUpdateClusterObject();
   if (!InitActions())
      return Fail(L"Unable to initialize actions");
   return true;
}

static bool LoadRegistries()
{
   LoadNotificationChannelDrivers();
   return CheckActivationLoad(LoadNotificationChannels(), L"notification channels") && CheckActivationLoad(LoadChatBots(), L"chat bots") &&
          CheckActivationLoad(InitEventForwarders(), L"event forwarders") && CheckActivationLoad(LoadMappingTables(), L"mapping tables") &&
          CheckActivationLoad(LoadUserAgentNotifications(), L"user agent notifications");
}

static bool StartDataCollection()
{
   LoadPerfDataStorageDrivers();
   if (!CheckActivationLoad(LoadWebServiceDefinitions(), L"web service definitions") ||
       !CheckActivationLoad(LoadNetconfQueryDefinitions(), L"NETCONF query definitions"))
      return false;
   InitDataCollector();
   if (g_dbSyntax == DB_SYNTAX_TSDB && IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA))
      InitStorageClassMigration();
   return CheckActivationLoad(LoadAssetManagementSchema(), L"asset attributes") &&
          CheckActivationLoad(LoadObjectQueries(), L"object queries");
}

static void ImportConfigurationOnStartup()
{
   int mode = ConfigReadInt(L"Server.ImportConfigurationOnStartup", 1);
   if (mode > 0)
      ImportConfigurationFiles(mode == 2);
}

static bool CreateActivationThreadPools()
{
   int syncerMaxSize = ConfigReadInt(L"ThreadPool.Syncer.MaxSize", 1);
   if (syncerMaxSize > 1)
   {
      if (g_dbSyntax == DB_SYNTAX_MYSQL)
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Parallel syncer is not supported on MySQL/MariaDB");
      else
         g_syncerThreadPool = ThreadPoolCreate(L"SYNCER", ConfigReadInt(L"ThreadPool.Syncer.BaseSize", 1), syncerMaxSize);
   }
   if (!CheckActivationLoad(LoadTopologyExcludedSubnets(), L"topology excluded subnets"))
      return false;
   g_discoveryThreadPool = ThreadPoolCreate(L"DISCOVERY", ConfigReadInt(L"ThreadPool.Discovery.BaseSize", 8),
                                            ConfigReadInt(L"ThreadPool.Discovery.MaxSize", 64));
   return true;
}

static bool StartReceivers()
{
   if (!CheckActivationLoad(LoadTrapMappings(), L"SNMP trap mappings"))
      return false;
   if (ConfigReadBoolean(L"SNMP.Traps.Enable", true))
      StartSnmpTrapReceiver();
   StartSNMPAgent();
   StartSyslogServer();
   StartWindowsEventProcessing();
   StartOtelLogProcessing();
   return true;
}

static bool StartWorkerThreads(Condition *pollManagerReady)
{
   StartDiscoveryPoller();
   g_serverThreads.syncer = StartObjectSyncer();
   g_serverThreads.pollManager = StartPollManager(pollManagerReady);
   StartHouseKeeper();
   StartV5DataMigration();
   g_serverThreads.eventProcessor = StartEventProcessor();

   if (!StartReceivers())
      return false;

   StartBeaconPoller();
   if (ConfigReadBoolean(L"EnableISCListener", false))
      StartISCListener();
   if (ConfigReadBoolean(L"ReportingServer.Enable", false))
      StartReportingServerConnector();
   StartLDAPSynchronization();
   return true;
}

static void StartListeners()
{
   g_serverThreads.tunnelListener = StartTunnelListener();
   if (g_serverThreads.clientListener == INVALID_THREAD_HANDLE)
      g_serverThreads.clientListener = StartClientListener();
   InitMobileDeviceSessions();
   g_serverThreads.mobileDeviceListener = StartMobileDeviceListener();
   ActivateRestAPI();
   StartPackageDeploymentManager();
   ValidateScripts();
}

static void ReportPendingUpgrades(uint32_t eventSource)
{
   wchar_t pending[1024];
   MetaDataReadStr(L"PendingOnlineUpgrades", pending, 1024, L"");
   if (TrimW(pending)[0] == 0)
      return;
   ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Background database upgrade(s) pending - run \"ovdbmgr background-upgrade\" to complete");
   PostSystemEvent(SYS_PENDING_DATABASE_UPGRADE, eventSource);
}

// Objects in maintenance lost their "maintenance entered" event when the
// monitoring state was reset: each gets a new one, which opens its period.
static void RegenerateMaintenanceModeEvent(NetObj *object)
{
   if (!object->isInMaintenanceMode())
      return;
   uint32_t userId = object->getMaintenanceInitiator();
   wchar_t userName[64];
   ResolveUserId(userId, userName, true);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Regenerating maintenance mode event for %ls [%u]", object->getName(), object->getId());
   uint64_t eventId = 0;
   EventBuilder(SYS_MAINTENANCE_MODE_ENTERED, object->getId())
       .param(L"comments", L"Monitoring state reset - maintenance mode event regenerated")
       .param(L"userId", userId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"userName", userName)
       .eventIdOutput(&eventId)
       .post();
   if (eventId != 0)
      object->updateMaintenanceEventId(eventId);
}

void RegenerateMaintenanceModeEvents()
{
   if (!ConfigReadBoolean(L"Internal.MonitoringStateReset", false))
      return;
   ovlog_debug_tag(DEBUG_TAG, 1, L"Monitoring state was reset, regenerating maintenance mode events");
   for (ObjectIndex *index :
        {&g_idxNodeById, &g_idxClusterById, &g_idxCollectorById, &g_idxFacilityById, &g_idxPowerDomainById, &g_idxCoolingZoneById,
         &g_idxRoomById, &g_idxMobileDeviceById, &g_idxAccessPointById, &g_idxSensorById, &g_idxChassisById, &g_idxCircuitById,
         &g_idxCloudDomainById, &g_idxResourceById, &g_idxTrafficObserverById, &g_idxRackById, &g_idxObservationPointById})
   {
      std::unique_ptr<SharedObjectArray<NetObj>> objects = index->getObjects();
      for (int i = 0; i < objects->size(); i++)
         RegenerateMaintenanceModeEvent(objects->get(i));
   }
   ConfigDelete(L"Internal.MonitoringStateReset");
   ovlog_debug_tag(DEBUG_TAG, 1, L"Maintenance mode event regeneration completed");
}

bool ActivateServer()
{
   int64_t startTime = GetCurrentTimeMs();
   SetServerActivated();

   if (!LoadUsersAndEvents() || !LoadObjectModel() || !LoadRegistries())
      return false;
   if (!LoadPhysicalLinks())
      return Fail(L"Unable to load physical links");
   if (!StartDataCollection())
      return false;
   ImportConfigurationOnStartup();
   if (!CreateActivationThreadPools() || !StartWorkerThreads(&s_pollManagerReady))
      return false;
   s_pollManagerReady.wait(INFINITE);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Poll manager initialized");

   RegisterTaskHandlers();
   if (!InitializeTaskScheduler())
      return Fail(L"Unable to load scheduled tasks");
   if (!AddBuiltInRecurrentTasks())
      return Fail(L"Unable to add built-in scheduled tasks");

   StartListeners();
   if (!IsServerFlagSet(AF_SHUTDOWN))
      CallModulesServerStarted();
   ExecuteStartupScripts();
   g_serverThreads.statCollector = StartStatCollector();

   SetServerFlag(AF_SERVER_INITIALIZED);
   SetServerStartupCompleted();

   uint32_t eventSource = GetSystemEventSourceId();
   PostSystemEvent(SYS_SERVER_STARTED, eventSource);
   ReportPendingUpgrades(eventSource);
   RegenerateMaintenanceModeEvents();

   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Server activation completed in %d milliseconds",
                   static_cast<int>(GetCurrentTimeMs() - startTime));
   return true;
}
