// The "CLUSTER" section: read once at start-up, checked, then constant.
#include "ha-config.h"

#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"

#include <ovdb.h>
#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovtext.h>

#include <algorithm>

// Turns the configuration section into one settings object that the accessors below read without a
// lock. Loading works on a local copy that starts from the defaults, checks it, fills in the
// node's identity and only then replaces the shared settings, so it must finish before other
// threads use them. With cluster mode off, the checks and the identity step are skipped.
#define DEBUG_TAG L"ha"

static HAClusterConfig s_config;

static HAClusterConfig DefaultClusterConfig()
{
   // Zeroing leaves cluster mode off, the strings empty and the peer port 0 unless the section
   // sets them.
   HAClusterConfig config = {};
   config.channelPort = 4704;
   config.leaseRefreshInterval = 5;
   config.leaseValidity = 20;
   config.fenceMargin = 3;
   config.journalRetentionTime = 86400;
   config.enableDataCollectionFeed = true;
   return config;
}

// The template holds pointers into the given object, so values land there directly; the caller
// passes its local copy, which keeps a partly parsed section out of the shared settings.
static bool ParseClusterSection(Config &file, HAClusterConfig *config)
{
   // clang-format off
   const OV_CFG_TEMPLATE clusterTemplate[] = {
      {L"ChannelPort", CT_WORD, 0, 0, &config->channelPort, nullptr},
      {L"ClusterMode", CT_BOOLEAN, 0, 0, &config->clusterMode, nullptr},
      {L"EnableDataCollectionFeed", CT_BOOLEAN, 0, 0, &config->enableDataCollectionFeed, nullptr},
      {L"FenceMargin", CT_ULONG, 0, 0, &config->fenceMargin, nullptr},
      {L"JournalRetentionTime", CT_ULONG, 0, 0, &config->journalRetentionTime, nullptr},
      {L"LeaseRefreshInterval", CT_ULONG, 0, 0, &config->leaseRefreshInterval, nullptr},
      {L"LeaseValidity", CT_ULONG, 0, 0, &config->leaseValidity, nullptr},
      {L"NodeAddress", CT_STRING, countof(config->nodeAddress), 0, config->nodeAddress, nullptr},
      {L"NodeName", CT_STRING, countof(config->nodeName), 0, config->nodeName, nullptr},
      {L"OnDemoteCommand", CT_STRING, countof(config->onDemoteCommand), 0, config->onDemoteCommand, nullptr},
      {L"OnPromoteCommand", CT_STRING, countof(config->onPromoteCommand), 0, config->onPromoteCommand, nullptr},
      {L"PeerAddress", CT_STRING, countof(config->peerAddress), 0, config->peerAddress, nullptr},
      {L"PeerPort", CT_WORD, 0, 0, &config->peerPort, nullptr},
      {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   // clang-format on
   return file.parseTemplate(L"CLUSTER", clusterTemplate);
}

// The active node must refresh at least twice within the validity after its
// fence deadline, and fence itself before the database can see the lease
// expire.
static bool IsValidLeaseTiming(const HAClusterConfig &config)
{
   // Widened to 64 bits so that the products cannot wrap: in 32 bits, 3 * 1431655766 would come
   // out as 2 and pass the check.
   uint64_t refresh = config.leaseRefreshInterval;
   uint64_t validity = config.leaseValidity;
   uint64_t margin = config.fenceMargin;
   // The defaults 5, 20 and 3 pass, as 20 >= 15 and 3 + 10 <= 20. A margin of 11 would fail, since
   // 11 + 10 exceeds 20.
   return refresh >= 1 && validity >= 3 * refresh && margin >= 1 && margin + 2 * refresh <= validity;
}

// Configured values are kept; only empty ones are taken from the host.
static void FillNodeIdentity(HAClusterConfig *config)
{
   if (config->nodeName[0] == 0)
      GetLocalHostName(config->nodeName, countof(config->nodeName), false);
   if (config->nodeAddress[0] == 0)
      GetLocalHostName(config->nodeAddress, countof(config->nodeAddress), true);
}

bool HALoadConfigFrom(Config &file)
{
   HAClusterConfig config = DefaultClusterConfig();
   // Defaults go into effect first, so a load that fails leaves cluster mode off instead of
   // keeping settings from an earlier load.
   s_config = config;
   if (!ParseClusterSection(file, &config))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Error parsing CLUSTER section of server configuration file");
      return false;
   }
   // Returns before the database and timing checks, so unsuitable lease values do not stop a
   // standalone server.
   if (!config.clusterMode)
   {
      s_config = config;
      return true;
   }

   // Relies on the database syntax being known by now, so the database driver settings must be
   // read before this runs.
   if (g_dbSyntax == DB_SYNTAX_SQLITE)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Cluster mode is not supported with SQLite database (an embedded per-process database cannot be a shared arbiter)");
      return false;
   }
   if (!IsValidLeaseTiming(config))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Invalid cluster lease timing (refresh %u s, validity %u s, fence margin %u s); required: refresh >= 1, validity >= 3 "
                      L"* refresh, 1 <= margin <= validity - 2 * refresh",
                      config.leaseRefreshInterval, config.leaseValidity, config.fenceMargin);
      return false;
   }
   FillNodeIdentity(&config);
   // Reached only when every check has passed; this is the one place where cluster mode becomes
   // visible to the rest of the process.
   s_config = config;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Cluster mode enabled (node name %ls, lease refresh %u s, validity %u s, fence margin %u s)",
                   s_config.nodeName, s_config.leaseRefreshInterval, s_config.leaseValidity, s_config.fenceMargin);
   return true;
}

bool HALoadConfig()
{
   return HALoadConfigFrom(g_serverConfig);
}

// The reference points at the shared object itself, so another load would change the values behind
// it.
const HAClusterConfig &HAGetConfig()
{
   return s_config;
}

bool HAIsClusterMode()
{
   return s_config.clusterMode;
}

uint32_t HARecordIdGapFor(int32_t maxRecordsPerTransaction)
{
   // The floor is applied while the value is still signed, so a negative setting gives 100 rather
   // than a huge number; 1000 gives 2000. Even the largest int32_t doubles without overflowing
   // uint32_t.
   return 2 * static_cast<uint32_t>(std::max(50, maxRecordsPerTransaction));
}

uint32_t HAGetRecordIdGap()
{
   // Without cluster mode there is no gap, and the writer's setting is not consulted.
   if (!s_config.clusterMode)
      return 0;
   return HARecordIdGapFor(ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000));
}

uint32_t HAGetJournalRetentionTime()
{
   return s_config.journalRetentionTime;
}

const wchar_t *HAGetNodeName()
{
   return s_config.nodeName;
}

const wchar_t *HAGetNodeAddress()
{
   return s_config.nodeAddress;
}
