// The start-up read of the global settings. The order follows the order in
// which the server has always read them, so that the debug output of a
// start-up reads the same.
#include "config-internal.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-metadata.h"
#include "ovcore-kernel-settings.h"

#include <ovdb.h>
#include <ovdirs.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <algorithm>

// Loads settings from the configuration, each with a default, into global variables, server flags
// and the defaults of the SNMP and thread pool libraries. LoadGlobalConfig runs the steps: tables
// of names and defaults drive the plain settings, and separate functions handle those that need a
// check, a conversion or a log line. Most numbers go through ApplyNumberVariable, while flags are
// only ever set here and never cleared, so the result builds on the flag word as it stands when
// loading begins.
int16_t g_agentDefaultCacheMode = AGENT_CACHE_OFF;
int32_t g_thresholdRepeatInterval = 0;
int32_t g_pollCountForStatusChange = 1;
// Held in milliseconds, although the setting is in seconds; the initial value equals the setting's
// default of 86400 seconds, one day.
int64_t g_offlineDataRelevanceTime = 86400000;

// The name serves twice: it is the key read from the configuration and the key by which
// ApplyNumberVariable finds what to set. An entry therefore needs a name known to that function.
struct NumberSetting
{
   const wchar_t *name;
   int32_t defaultValue;
};

// The flag is the bit set in the server flag word when the setting reads true; the default decides
// when no value is stored.
struct FlagSetting
{
   const wchar_t *name;
   bool defaultValue;
   uint64_t flag;
};

// clang-format off
static const NumberSetting s_intervals[] = {
   {L"Objects.Conditions.PollingInterval", 60},
   {L"Objects.ConfigurationPollingInterval", 3600},
   {L"NetworkDiscovery.PassiveDiscovery.Interval", 900},
   {L"ICMP.PollingInterval", 60},
   {L"DataCollection.InstancePollingInterval", 600},
   {L"Topology.RoutingTable.UpdateInterval", 300},
   {L"Objects.StatusPollingInterval", 60},
   {L"Topology.PollingInterval", 1800},
   {L"Objects.AutobindPollingInterval", 3600},
   {L"Objects.NetworkMaps.UpdateInterval", 60},
   {L"DataCollection.DefaultDCIPollingInterval", 60},
   {L"DataCollection.DefaultDCIRetentionTime", 30}};

static const FlagSetting s_flags[] = {
   {L"Objects.Subnets.DeleteEmpty", true, AF_DELETE_EMPTY_SUBNETS},
   {L"SNMP.Traps.Enable", true, AF_ENABLE_SNMP_TRAPD},
   {L"SNMP.Traps.ProcessUnmanagedNodes", false, AF_TRAPS_FROM_UNMANAGED_NODES},
   {L"SNMP.Traps.LogAll", false, AF_LOG_ALL_SNMP_TRAPS},
   {L"SNMP.Traps.AllowVarbindsConversion", true, AF_ALLOW_TRAP_VARBIND_CONVERSION},
   {L"SNMP.Traps.UnmatchedTrapEvent", true, AF_ENABLE_UNMATCHED_TRAP_EVENT},
   {L"Objects.EnableZoning", false, AF_ENABLE_ZONING},
   {L"NetworkDiscovery.UseSNMPTraps", false, AF_SNMP_TRAP_DISCOVERY},
   {L"NetworkDiscovery.UseSyslog", false, AF_SYSLOG_DISCOVERY},
   {L"Objects.Interfaces.Enable8021xStatusPoll", true, AF_ENABLE_8021X_STATUS_POLL},
   {L"Objects.Nodes.ResolveNames", true, AF_RESOLVE_NODE_NAMES},
   {L"Objects.Nodes.SyncNamesWithDNS", false, AF_SYNC_NODE_NAMES_WITH_DNS},
   {L"Objects.Nodes.SyncNamesWithSNMPSysName", false, AF_SYNC_NODE_NAMES_WITH_SNMP_SYSNAME},
   {L"Objects.Security.CheckTrustedObjects", false, AF_CHECK_TRUSTED_OBJECTS},
   {L"Objects.AutobindOnConfigurationPoll", true, AF_AUTOBIND_ON_CONF_POLL},
   {L"NetworkDiscovery.MergeDuplicateNodes", false, AF_MERGE_DUPLICATE_NODES}};

// Kept apart from s_flags because the script settings that log a message are read between the two
// tables.
static const FlagSetting s_flagsAfterScriptSettings[] = {
   {L"NetworkDiscovery.UseFQDNForNodeNames", true, AF_USE_FQDN_FOR_NODE_NAMES},
   {L"DataCollection.ApplyDCIFromTemplateToDisabledDCI", true, AF_APPLY_TO_DISABLED_DCI_FROM_TEMPLATE},
   {L"Server.Security.CaseInsensitiveLoginNames", false, AF_CASE_INSENSITIVE_LOGINS},
   {L"SNMP.Traps.SourcesInAllZones", false, AF_TRAP_SOURCES_IN_ALL_ZONES},
   {L"ICMP.CollectPollStatistics", true, AF_COLLECT_ICMP_STATISTICS},
   {L"DataCollection.Scheduler.RequireConnectivity", false, AF_DC_SCHEDULER_REQUIRES_CONNECTIVITY},
   {L"Events.ProcessingMetadata", false, AF_EVENT_PROCESSING_METADATA}};

static const NumberSetting s_agentAndPingSettings[] = {
   {L"ICMP.PingSize", 46},
   {L"ICMP.PingTimeout", 1500},
   {L"Agent.CommandTimeout", 4000},
   {L"Agent.ConnectionTimeout", 5000},
   {L"Agent.ConnectionRetries", 0},
   {L"Agent.DefaultProtocolCompressionMode", 1},
   {L"Agent.RestartWaitTime", 0},
   {L"Agent.UploadBandwidthLimit", 0}};

static const NumberSetting s_snmpAndNodeSettings[] = {
   {L"SNMP.MinVersion", 0},
   {L"SNMP.Traps.RateLimit.Threshold", 0},
   {L"SNMP.Traps.RateLimit.Duration", 15}};
// clang-format on

// The dispatcher's own rule (limits, mapping) decides what is stored, so a
// value means the same at start-up and after a change.
static void ReadNumbers(const NumberSetting *settings, size_t count)
{
   // The value is read as signed and handed over as unsigned, so a stored -1 reaches the rule as
   // 4294967295.
   for (size_t i = 0; i < count; i++)
      ApplyNumberVariable(settings[i].name, static_cast<uint32_t>(ConfigReadInt(settings[i].name, settings[i].defaultValue)));
}

// A false value leaves the bit as the initial flag word has it.
static void ReadFlags(const FlagSetting *settings, size_t count)
{
   for (size_t i = 0; i < count; i++)
      if (ConfigReadBoolean(settings[i].name, settings[i].defaultValue))
         SetServerFlag(settings[i].flag);
}

// Logs only when the flag is switched on; a false setting leaves no trace in the debug output.
static void ReadFlagWithMessage(const wchar_t *name, bool defaultValue, uint64_t flag, const wchar_t *message)
{
   if (!ConfigReadBoolean(name, defaultValue))
      return;
   SetServerFlag(flag);
   ovlog_debug_tag(L"ovsl", 3, L"%ls", message);
}

// Only ON and OFF are valid as the server-wide default. Any other value is replaced by OFF in
// memory, and outside cluster mode in the stored configuration too.
static void ReadAgentCacheMode()
{
   int16_t mode = static_cast<int16_t>(ConfigReadInt(L"Agent.DefaultCacheMode", AGENT_CACHE_OFF));
   if (mode != AGENT_CACHE_ON && mode != AGENT_CACHE_OFF)
   {
      ovlog_debug_tag(L"dc", 1, L"Invalid value %d of Agent.DefaultCacheMode: reset to %d (OFF)", mode, AGENT_CACHE_OFF);
      // Each cluster node would rewrite the shared value on its own.
      if (!HAIsClusterMode())
         ConfigWriteInt(L"Agent.DefaultCacheMode", AGENT_CACHE_OFF, true, true, true);
      // Done in cluster mode as well, so this node runs with OFF even though the stored value
      // stays as it was.
      mode = AGENT_CACHE_OFF;
   }
   g_agentDefaultCacheMode = mode;
}

static void ReadNetworkDiscoveryType()
{
   int32_t type = ConfigReadInt(L"NetworkDiscovery.Type", 0);
   // The type lands in two neighbouring bits of the flag word: 1 gives 4, 2 gives 8, and 3 gives
   // 12, which is both. Zero, the default, and anything out of range set neither.
   if (type >= 1 && type <= 3)
      SetServerFlag(static_cast<uint64_t>(type) * 4);
}

// A directory already present in g_orvanedDataDir wins and is handed to the library; otherwise the
// library's own choice is copied into the variable. Either way both name the same directory
// afterwards.
static void SetDataDirectory()
{
   if (g_orvanedDataDir[0] != 0)
   {
      ovlog_debug_tag(L"core", 1, L"Using data directory %ls", g_orvanedDataDir);
      SetOrvaneDataDirectory(g_orvanedDataDir);
   }
   else
   {
      GetOrvaneDirectory(ovDirData, g_orvanedDataDir, MAX_PATH);
      ovlog_debug_tag(L"core", 1, L"Data directory set to %ls", g_orvanedDataDir);
   }
}

static void ReadCollectionAndPollSettings()
{
   // These globals are assigned directly, so no limits from ApplyNumberVariable apply to them.
   g_thresholdRepeatInterval = ConfigReadInt(L"DataCollection.ThresholdRepeatInterval", 0);
   g_pollCountForStatusChange = ConfigReadInt(L"Objects.PollCountForStatusChange", 1);
   // Widened before the multiplication: 86400 becomes 86400000, but in 32 bits anything above
   // 2147483 seconds, about 24 days, would overflow.
   g_offlineDataRelevanceTime = static_cast<int64_t>(ConfigReadInt(L"DataCollection.OfflineDataRelevanceTime", 86400)) * 1000;
   ApplyNumberVariable(L"DataCollection.InstanceRetentionTime",
                       static_cast<uint32_t>(ConfigReadInt(L"DataCollection.InstanceRetentionTime", 7)));
}

static void ReadSnmpAndNodeSettings()
{
   ReadNumbers(s_snmpAndNodeSettings, std::size(s_snmpAndNodeSettings));
   // sizeof gives the buffer size only while g_snmpCodepage is an array visible with its length.
   ConfigReadStrUTF8(L"SNMP.Codepage", g_snmpCodepage, sizeof(g_snmpCodepage), "");
   ApplyNumberVariable(L"Objects.Nodes.ResolveDNSToIPOnStatusPoll",
                       static_cast<uint32_t>(ConfigReadInt(L"Objects.Nodes.ResolveDNSToIPOnStatusPoll", 0)));
   // Read as unsigned, which the NumberSetting tables cannot express, since ReadNumbers reads
   // signed values.
   ApplyNumberVariable(L"Objects.Nodes.ResolveDNSToIPOnStatusPoll.Interval",
                       ConfigReadULong(L"Objects.Nodes.ResolveDNSToIPOnStatusPoll.Interval", 1));
   // The timeout and retry count become defaults of the SNMP library and do not pass through
   // ApplyNumberVariable.
   SnmpSetDefaultTimeout(ConfigReadULong(L"SNMP.RequestTimeout", 1500));
   SnmpSetDefaultRetryCount(ConfigReadInt(L"SNMP.RetryCount", 3));
   ApplyNumberVariable(L"Client.FirstPacketTimeout", ConfigReadULong(L"Client.FirstPacketTimeout", 2000));
   ApplyNumberVariable(L"Client.MaxPostedBytes", ConfigReadULong(L"Client.MaxPostedBytes", 67108864));
}

// The configuration and metadata must be readable before this is called, and cluster mode must be
// settled, because ReadAgentCacheMode decides by it whether to write a correction back.
void LoadGlobalConfig()
{
   // This comes from the database metadata, not from the configuration variables; any value but
   // zero selects the single table.
   if (MetaDataReadInt32(L"SingleTablePerfData", 0) != 0)
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ovlog_debug_tag(L"dc", 1, L"Using single table for performance data storage");
   }

   ReadNumbers(s_intervals, std::size(s_intervals));
   ReadAgentCacheMode();

   ReadFlags(s_flags, std::size(s_flags));
   ReadFlagWithMessage(L"OVSL.EnableContainerFunctions", true, AF_ENABLE_OVSL_CONTAINER_FUNCTIONS,
                       L"OVSL container management functions enabled");
   ReadFlagWithMessage(L"OVSL.EnableFileIOFunctions", false, AF_ENABLE_OVSL_FILE_IO_FUNCTIONS, L"OVSL file I/O functions enabled");
   ReadFlagWithMessage(L"Scripts.RestrictWriteAccess", true, AF_RESTRICT_SCRIPT_WRITES,
                       L"Write access restricted for transformation, filter, and analysis scripts");
   // Must stay after the script settings to keep the order of the start-up output.
   ReadFlags(s_flagsAfterScriptSettings, std::size(s_flagsAfterScriptSettings));

   ReadNetworkDiscoveryType();
   ApplyHousekeeperInterlockMode(static_cast<uint32_t>(ConfigReadInt(L"DBWriter.HouseKeeperInterlock", 0)));
   SetDataDirectory();

   ReadNumbers(s_agentAndPingSettings, std::size(s_agentAndPingSettings));
   ReadCollectionAndPollSettings();
   ReadSnmpAndNodeSettings();

   ovlog_debug_tag(L"startup", 1, L"Global configuration loaded");

   // The high watermark comes before the low one; both are plain numbers, so the compiler would
   // not notice a swap.
   ThreadPoolSetResizeParameters(ConfigReadInt(L"ThreadPool.Global.Responsiveness", 12),
                                 ConfigReadULong(L"ThreadPool.Global.WaitTimeHighWatermark", 100),
                                 ConfigReadULong(L"ThreadPool.Global.WaitTimeLowWatermark", 50));
}
