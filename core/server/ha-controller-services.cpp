// The steps of a standby's activation that lie above the kernel, handed to
// the cluster controller before it starts.
#include "ovcore-business.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-events-builder.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-ha-controller.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-nodes.h"
#include "ovcore-objects.h"
#include "ovcore-script-objects.h"
#include "ovcore-security-ca.h"
#include "ovcore-server-ha-controller.h"
#include "ovcore-server.h"
#include "server-internal.h"

#include <ovdb.h>

// Fills the table of callbacks through which the cluster controller reaches the database settings,
// caches, thresholds and server start. RegisterClusterControllerServices copies function pointers
// and schema numbers into it and hands it over; none of the steps runs at that point. The static
// functions are adapters that give several calls or global settings the shape of one callback.
static db_handle_t *ConnectWithConfiguredSettings()
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   return DBConnect(g_dbDriver, g_szDbServer, g_szDbName, g_szDbLogin, g_szDbPassword, g_szDbSchema, errorText);
}

static void ReloadServerCaches()
{
   LoadScripts();
   InitPersistentStorage();
   LoadWellKnownPorts();
}

static void AnnounceActivation(int64_t term)
{
   // The event's source is the cluster object when one is known; an ID of 0 means there is none,
   // and the management node stands in.
   EventBuilder(SYS_HA_NODE_ACTIVATED, (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode)
       .param(L"nodeName", HAGetNodeName())
       .param(L"term", term)
       .post();
}

void RegisterClusterControllerServices()
{
   HAControllerServices services;
   services.connectToDatabase = ConnectWithConfiguredSettings;
   services.requiredSchemaMajor = DB_SCHEMA_VERSION_MAJOR;
   services.requiredSchemaMinor = DB_SCHEMA_VERSION_MINOR;
   services.reloadServerCaches = ReloadServerCaches;
   services.raiseRecordCounters = InitCertificateActionLog;
   services.reloadThresholdStates = ReloadThresholdStates;
   services.reloadObservationPointHosts = LoadObservationPointHosts;
   services.activateServer = ActivateServer;
   services.announceActivation = AnnounceActivation;
   HASetControllerServices(services);
}
