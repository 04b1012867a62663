// The change dispatcher: every successful write of a configuration variable
// ends here, after the cache lock is released, and the new value is pushed
// into the running server.
#include "config-internal.h"
#include "ovcore-kernel-configvars.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <cwchar>
#include <vector>

uint32_t g_agentCommandTimeout = 0;
uint32_t g_agentConnectionRetries = 0;
uint32_t g_agentConnectionTimeout = 0;
uint32_t g_agentDefaultCompressionMode = 1;
uint32_t g_agentRestartWaitTime = 0;
uint32_t g_agentUploadBandwidthLimit = 0;
uint32_t g_clientFirstPacketTimeout = 2000;
uint32_t g_clientMaxPostedBytes = 67108864;
uint32_t g_defaultDCIPollingInterval = 60;
uint32_t g_defaultDCIRetentionTime = 30;
uint32_t g_instancePollingInterval = 600;
uint32_t g_instanceRetentionTime = 7;
uint32_t g_icmpPingSize = 46;
uint32_t g_icmpPingTimeout = 1500;
uint32_t g_icmpPollingInterval = 60;
uint32_t g_passiveDiscoveryInterval = 900;
uint32_t g_autobindPollingInterval = 3600;
uint32_t g_conditionPollingInterval = 60;
uint32_t g_configurationPollingInterval = 3600;
uint32_t g_networkMapUpdateInterval = 60;
uint32_t g_resolveDNSToIPOnStatusPoll = 0;
uint32_t g_resolveDNSToIPOnStatusPollInterval = 1;
uint32_t g_statusPollingInterval = 60;
uint32_t g_snmpMinVersion = 0;
uint32_t g_snmpTrapRateLimitThreshold = 0;
uint32_t g_snmpTrapRateLimitDuration = 15;
uint32_t g_topologyPollingInterval = 1800;
uint32_t g_routingTableUpdateInterval = 300;
char g_snmpCodepage[16] = "";

struct FlagVariable
{
   const wchar_t *name;
   uint64_t flag;
};

// clang-format off
static const FlagVariable s_flagVariables[] = {
   {L"DataCollection.Scheduler.RequireConnectivity", AF_DC_SCHEDULER_REQUIRES_CONNECTIVITY},
   {L"Events.ProcessingMetadata", AF_EVENT_PROCESSING_METADATA},
   {L"ICMP.CollectPollStatistics", AF_COLLECT_ICMP_STATISTICS},
   {L"NetworkDiscovery.DisableProtocolProbe.Agent", AF_DISABLE_AGENT_PROBE},
   {L"NetworkDiscovery.DisableProtocolProbe.EtherNetIP", AF_DISABLE_ETHERNETIP_PROBE},
   {L"NetworkDiscovery.DisableProtocolProbe.SNMP.V1", AF_DISABLE_SNMP_V1_PROBE},
   {L"NetworkDiscovery.DisableProtocolProbe.SNMP.V2", AF_DISABLE_SNMP_V2_PROBE},
   {L"NetworkDiscovery.DisableProtocolProbe.SNMP.V3", AF_DISABLE_SNMP_V3_PROBE},
   {L"NetworkDiscovery.DisableProtocolProbe.SSH", AF_DISABLE_SSH_PROBE},
   {L"NetworkDiscovery.MergeDuplicateNodes", AF_MERGE_DUPLICATE_NODES},
   {L"OVSL.EnableContainerFunctions", AF_ENABLE_OVSL_CONTAINER_FUNCTIONS},
   {L"Scripts.RestrictWriteAccess", AF_RESTRICT_SCRIPT_WRITES},
   {L"Objects.AutobindOnConfigurationPoll", AF_AUTOBIND_ON_CONF_POLL},
   {L"Objects.Interfaces.Enable8021xStatusPoll", AF_ENABLE_8021X_STATUS_POLL},
   {L"Objects.Nodes.ResolveNames", AF_RESOLVE_NODE_NAMES},
   {L"Objects.Nodes.SyncNamesWithDNS", AF_SYNC_NODE_NAMES_WITH_DNS},
   {L"Objects.Nodes.SyncNamesWithSNMPSysName", AF_SYNC_NODE_NAMES_WITH_SNMP_SYSNAME},
   {L"Objects.Security.CheckTrustedObjects", AF_CHECK_TRUSTED_OBJECTS},
   {L"Objects.Subnets.DeleteEmpty", AF_DELETE_EMPTY_SUBNETS},
   {L"SNMP.Traps.AllowVarbindsConversion", AF_ALLOW_TRAP_VARBIND_CONVERSION},
   {L"SNMP.Traps.LogAll", AF_LOG_ALL_SNMP_TRAPS},
   {L"SNMP.Traps.ProcessUnmanagedNodes", AF_TRAPS_FROM_UNMANAGED_NODES},
   {L"SNMP.Traps.UnmatchedTrapEvent", AF_ENABLE_UNMATCHED_TRAP_EVENT}};
// clang-format on

static uint32_t ClientFirstPacketTimeoutRule(uint32_t value)
{
   value = std::max(value, 100u);
   ovlog_debug_tag(L"client.session", 2, L"Client first packet timeout set to %u milliseconds", value);
   return value;
}

// The setting is signed: a negative size is below the range, not a huge one.
static uint32_t PingSizeRule(uint32_t value)
{
   return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(value), 28, 8192));
}

static uint32_t ResolveDNSRule(uint32_t value)
{
   return (value == 1 || value == 2) ? value : 0;
}

static uint32_t SnmpMinVersionRule(uint32_t value)
{
   return (value == 0 || value == 1 || value == 3) ? value : 127;
}

struct NumberVariable
{
   const wchar_t *name;
   uint32_t *target;
   uint32_t fallback;
   uint32_t (*rule)(uint32_t value);
};

// clang-format off
static const NumberVariable s_numberVariables[] = {
   {L"Agent.CommandTimeout", &g_agentCommandTimeout, 0, nullptr},
   {L"Agent.ConnectionRetries", &g_agentConnectionRetries, 0, nullptr},
   {L"Agent.ConnectionTimeout", &g_agentConnectionTimeout, 0, nullptr},
   {L"Agent.DefaultProtocolCompressionMode", &g_agentDefaultCompressionMode, 1, nullptr},
   {L"Agent.RestartWaitTime", &g_agentRestartWaitTime, 0, nullptr},
   {L"Agent.UploadBandwidthLimit", &g_agentUploadBandwidthLimit, 0, nullptr},
   {L"Client.FirstPacketTimeout", &g_clientFirstPacketTimeout, 2000, ClientFirstPacketTimeoutRule},
   {L"Client.MaxPostedBytes", &g_clientMaxPostedBytes, 67108864, nullptr},
   {L"DataCollection.DefaultDCIPollingInterval", &g_defaultDCIPollingInterval, 60, nullptr},
   {L"DataCollection.DefaultDCIRetentionTime", &g_defaultDCIRetentionTime, 30, nullptr},
   {L"DataCollection.InstancePollingInterval", &g_instancePollingInterval, 600, nullptr},
   {L"DataCollection.InstanceRetentionTime", &g_instanceRetentionTime, 7, nullptr},
   {L"ICMP.PingSize", &g_icmpPingSize, 46, PingSizeRule},
   {L"ICMP.PingTimeout", &g_icmpPingTimeout, 1500, nullptr},
   {L"ICMP.PollingInterval", &g_icmpPollingInterval, 60, nullptr},
   {L"NetworkDiscovery.PassiveDiscovery.Interval", &g_passiveDiscoveryInterval, 900, nullptr},
   {L"Objects.AutobindPollingInterval", &g_autobindPollingInterval, 3600, nullptr},
   {L"Objects.Conditions.PollingInterval", &g_conditionPollingInterval, 60, nullptr},
   {L"Objects.ConfigurationPollingInterval", &g_configurationPollingInterval, 3600, nullptr},
   {L"Objects.NetworkMaps.UpdateInterval", &g_networkMapUpdateInterval, 60, nullptr},
   {L"Objects.Nodes.ResolveDNSToIPOnStatusPoll", &g_resolveDNSToIPOnStatusPoll, 0, ResolveDNSRule},
   {L"Objects.Nodes.ResolveDNSToIPOnStatusPoll.Interval", &g_resolveDNSToIPOnStatusPollInterval, 1, nullptr},
   {L"Objects.StatusPollingInterval", &g_statusPollingInterval, 60, nullptr},
   {L"SNMP.MinVersion", &g_snmpMinVersion, 0, SnmpMinVersionRule},
   {L"SNMP.Traps.RateLimit.Threshold", &g_snmpTrapRateLimitThreshold, 0, nullptr},
   {L"SNMP.Traps.RateLimit.Duration", &g_snmpTrapRateLimitDuration, 15, nullptr},
   {L"Topology.PollingInterval", &g_topologyPollingInterval, 1800, nullptr},
   {L"Topology.RoutingTable.UpdateInterval", &g_routingTableUpdateInterval, 300, nullptr}};
// clang-format on

struct RegisteredHandler
{
   std::wstring key;
   ConfigChangeHandler handler;
};

static Mutex s_handlerLock;
static std::vector<RegisteredHandler> s_handlers;
static std::vector<RegisteredHandler> s_clobHandlers;

void RegisterConfigChangeHandler(const wchar_t *nameOrPrefix, ConfigChangeHandler handler)
{
   LockGuard guard(s_handlerLock);
   s_handlers.push_back(RegisteredHandler{nameOrPrefix, handler});
}

void RegisterConfigCLOBChangeHandler(const wchar_t *name, ConfigChangeHandler handler)
{
   LockGuard guard(s_handlerLock);
   s_clobHandlers.push_back(RegisteredHandler{name, handler});
}

static bool KeyMatches(const std::wstring &key, const wchar_t *name)
{
   if (!key.empty() && key.back() == L'.')
      return wcsncmp(name, key.c_str(), key.size()) == 0;
   return key == name;
}

static ConfigChangeHandler FindHandler(const std::vector<RegisteredHandler> &handlers, const wchar_t *name)
{
   LockGuard guard(s_handlerLock);
   for (const RegisteredHandler &h : handlers)
      if (KeyMatches(h.key, name))
         return h.handler;
   return nullptr;
}

// Base 0; an empty value is 0, text that is not wholly a number is invalid.
static bool ParseNumber(const wchar_t *value, uint32_t *number)
{
   if (*value == 0)
   {
      *number = 0;
      return true;
   }
   wchar_t *end;
   *number = static_cast<uint32_t>(wcstoul(value, &end, 0));
   return *end == 0;
}

static bool ApplyFlag(const wchar_t *name, const wchar_t *value)
{
   for (const FlagVariable &v : s_flagVariables)
   {
      if (wcscmp(v.name, name) != 0)
         continue;
      uint32_t number;
      SetServerFlag(v.flag, ParseNumber(value, &number) && number != 0);
      return true;
   }
   return false;
}

static const NumberVariable *FindNumberVariable(const wchar_t *name)
{
   for (const NumberVariable &v : s_numberVariables)
      if (!wcscmp(v.name, name))
         return &v;
   return nullptr;
}

static void StoreNumber(const NumberVariable &v, uint32_t number)
{
   if (v.rule != nullptr)
      number = v.rule(number);
   __atomic_store_n(v.target, number, __ATOMIC_SEQ_CST);
}

bool ApplyNumberVariable(const wchar_t *name, uint32_t number)
{
   const NumberVariable *v = FindNumberVariable(name);
   if (v == nullptr)
      return false;
   StoreNumber(*v, number);
   return true;
}

static bool ApplyNumber(const wchar_t *name, const wchar_t *value)
{
   const NumberVariable *v = FindNumberVariable(name);
   if (v == nullptr)
      return false;
   uint32_t number;
   if (!ParseNumber(value, &number))
      number = v->fallback;
   StoreNumber(*v, number);
   return true;
}

static void ApplyHousekeeperInterlock(const wchar_t *value)
{
   uint32_t mode;
   if (!ParseNumber(value, &mode))
      mode = 0;
   ApplyHousekeeperInterlockMode(mode);
}

void ApplyHousekeeperInterlockMode(uint32_t mode)
{
   if (mode == 2 || (mode == 0 && g_dbSyntax == DB_SYNTAX_MSSQL))
      SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
   else if (mode <= 1)
      ClearServerFlag(AF_DBWRITER_HK_INTERLOCK);
   ovlog_write_tag(OVLOG_INFO, L"db.writer", L"DBWriter/Housekeeper interlock is %ls",
                   IsServerFlagSet(AF_DBWRITER_HK_INTERLOCK) ? L"ON" : L"OFF");
}

static bool ApplyBuiltInAction(const wchar_t *name, const wchar_t *value)
{
   if (!wcscmp(name, L"DBWriter.HouseKeeperInterlock"))
   {
      ApplyHousekeeperInterlock(value);
      return true;
   }
   if (!wcscmp(name, L"SNMP.Codepage"))
   {
      CopyAsUTF8(value, g_snmpCodepage, sizeof(g_snmpCodepage));
      return true;
   }
   return false;
}

void OnConfigVariableChange(bool isCLOB, const wchar_t *name, const wchar_t *value)
{
   ConfigCache().store(name, value);

   if (isCLOB)
   {
      ConfigChangeHandler parserHandler = FindHandler(s_clobHandlers, name);
      if (parserHandler != nullptr)
      {
         parserHandler(name, value);
         return;
      }
   }

   if (ApplyFlag(name, value) || ApplyBuiltInAction(name, value))
      return;
   ApplyNumber(name, value);
   ConfigChangeHandler handler = FindHandler(s_handlers, name);
   if (handler != nullptr)
      handler(name, value);
}
