// Each case starts from the initial flag word and the variables it names;
// the settings are process-wide, so cases run one after another.
#include "../ha-config.h"
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-metadata.h>
#include <ovcore-kernel-settings.h>
#include <ovconfig.h>
#include <ovsrvflags.h>

#include <functional>

namespace
{
// Writes configuration variables, runs the global loader and checks the flag word and the settings
// it leaves behind. The flag word is copied before the tests run and put back before each load,
// because the loader adds bits to whatever it finds. The variables a case writes are deleted
// afterwards, so that the next one meets defaults again. The later tests prepare the flag word,
// cluster mode or metadata themselves to reach paths that variables alone do not.
const uint64_t INITIAL_FLAGS = g_flags;

struct SettingCase
{
   const char *name;
   std::vector<std::pair<const wchar_t *, const wchar_t *>> variables;
   // Called after the load and before the variables are deleted, so it can also look at the stored
   // row.
   std::function<bool()> check;
};

void RunCase(const SettingCase &c)
{
   SCOPED_TRACE(c.name);
   g_flags = INITIAL_FLAGS;
   for (const auto &[name, value] : c.variables)
      ASSERT_TRUE(ConfigWriteStr(name, value, true));
   // Reset a second time, so that the load starts from the initial word whatever the writes above
   // did to it.
   g_flags = INITIAL_FLAGS;
   LoadGlobalConfig();
   EXPECT_TRUE(c.check());
   for (const auto &[name, value] : c.variables)
      ConfigDelete(name);
}

// True when all bits of the first mask are on and all bits of the second are off. Bits in neither
// mask are not looked at, and a mask of 0 demands nothing.
bool Flags(uint64_t set, uint64_t clear)
{
   return (g_flags & set) == set && (g_flags & clear) == 0;
}

// Selects from the config table itself, which shows whether the loader wrote a value back, apart
// from the value it uses. The name goes into the SQL unescaped, so it must not contain a quote.
std::wstring StoredValue(const wchar_t *name)
{
   return QueryValue((std::wstring(L"SELECT var_value FROM config WHERE var_name='") + name + L"'").c_str());
}

TEST(GlobalSettings, VariablesBecomeFlagsAndSettings)
{
   ASSERT_TRUE(LoadConfigCache());
   // Out-of-range values are treated differently by setting. Ping size is moved to the nearer
   // limit (10 gives 28, 9000 gives 8192), whereas discovery type 4 turns both kinds off and DNS
   // mode 5 becomes 0. Offline time is multiplied by 1000, so 60 gives 60000. The cache mode is
   // judged by its low 16 bits: 65537 is 65536 + 1, so it counts as 1 and its text stays as
   // stored, while 0 is replaced by 2 in the table too.
   const SettingCase cases[] = {
       {"defaults",
        {},
        []
        {
           // The first mask holds the bits that are on with no variable written, the second those
           // that must stay off.
           return Flags(AF_DELETE_EMPTY_SUBNETS | AF_ENABLE_SNMP_TRAPD | AF_RESOLVE_NODE_NAMES | AF_USE_FQDN_FOR_NODE_NAMES |
                            AF_RESTRICT_SCRIPT_WRITES | AF_COLLECT_ICMP_STATISTICS | AF_ENABLE_OVSL_CONTAINER_FUNCTIONS,
                        AF_ENABLE_ZONING | AF_PASSIVE_NETWORK_DISCOVERY | AF_ACTIVE_NETWORK_DISCOVERY | AF_ENABLE_OVSL_FILE_IO_FUNCTIONS |
                            AF_DBWRITER_HK_INTERLOCK | AF_EVENT_PROCESSING_METADATA) &&
                  g_icmpPingSize == 46 && g_statusPollingInterval == 60 && g_agentDefaultCacheMode == AGENT_CACHE_OFF &&
                  g_offlineDataRelevanceTime == 86400000 && g_pollCountForStatusChange == 1 && g_clientFirstPacketTimeout == 2000 &&
                  g_snmpTrapRateLimitDuration == 15;
        }},
       {"ping size below range", {{L"ICMP.PingSize", L"10"}}, [] { return g_icmpPingSize == 28; }},
       {"ping size above range", {{L"ICMP.PingSize", L"9000"}}, [] { return g_icmpPingSize == 8192; }},
       {"negative ping size", {{L"ICMP.PingSize", L"-5"}}, [] { return g_icmpPingSize == 28; }},
       {"ping size in range", {{L"ICMP.PingSize", L"100"}}, [] { return g_icmpPingSize == 100; }},
       {"discovery both",
        {{L"NetworkDiscovery.Type", L"3"}},
        [] { return Flags(AF_PASSIVE_NETWORK_DISCOVERY | AF_ACTIVE_NETWORK_DISCOVERY, 0); }},
       {"discovery passive",
        {{L"NetworkDiscovery.Type", L"1"}},
        [] { return Flags(AF_PASSIVE_NETWORK_DISCOVERY, AF_ACTIVE_NETWORK_DISCOVERY); }},
       {"discovery out of range",
        {{L"NetworkDiscovery.Type", L"4"}},
        [] { return Flags(0, AF_PASSIVE_NETWORK_DISCOVERY | AF_ACTIVE_NETWORK_DISCOVERY); }},
       {"SNMP version 2c", {{L"SNMP.MinVersion", L"2"}}, [] { return g_snmpMinVersion == 127; }},
       {"SNMP version 3", {{L"SNMP.MinVersion", L"3"}}, [] { return g_snmpMinVersion == 3; }},
       {"SNMP version unknown", {{L"SNMP.MinVersion", L"7"}}, [] { return g_snmpMinVersion == 127; }},
       {"first packet timeout floor", {{L"Client.FirstPacketTimeout", L"0"}}, [] { return g_clientFirstPacketTimeout == 100; }},
       {"first packet timeout", {{L"Client.FirstPacketTimeout", L"5000"}}, [] { return g_clientFirstPacketTimeout == 5000; }},
       {"offline data in milliseconds",
        {{L"DataCollection.OfflineDataRelevanceTime", L"60"}},
        [] { return g_offlineDataRelevanceTime == 60000; }},
       {"DNS resolution mode", {{L"Objects.Nodes.ResolveDNSToIPOnStatusPoll", L"5"}}, [] { return g_resolveDNSToIPOnStatusPoll == 0; }},
       {"interlock forced on", {{L"DBWriter.HouseKeeperInterlock", L"2"}}, [] { return Flags(AF_DBWRITER_HK_INTERLOCK, 0); }},
       {"booleans set their bits",
        {{L"Objects.EnableZoning", L"1"}, {L"Events.ProcessingMetadata", L"1"}, {L"SNMP.Traps.Enable", L"0"}},
        [] { return Flags(AF_ENABLE_ZONING | AF_EVENT_PROCESSING_METADATA, AF_ENABLE_SNMP_TRAPD); }},
       {"agent cache mode on", {{L"Agent.DefaultCacheMode", L"1"}}, [] { return g_agentDefaultCacheMode == AGENT_CACHE_ON; }},
       {"agent cache mode compared as 16 bits",
        {{L"Agent.DefaultCacheMode", L"65537"}},
        [] { return g_agentDefaultCacheMode == AGENT_CACHE_ON && StoredValue(L"Agent.DefaultCacheMode") == L"65537"; }},
       {"agent cache mode reset and written back",
        {{L"Agent.DefaultCacheMode", L"0"}},
        [] { return g_agentDefaultCacheMode == AGENT_CACHE_OFF && StoredValue(L"Agent.DefaultCacheMode") == L"2"; }},
   };
   for (const SettingCase &c : cases)
      RunCase(c);
}

TEST(GlobalSettings, FalseBooleanNeverClearsABitAlreadySet)
{
   ASSERT_TRUE(ConfigWriteStr(L"Objects.EnableZoning", L"0", true));
   ASSERT_TRUE(ConfigWriteStr(L"ICMP.CollectPollStatistics", L"0", true));
   // Both bits are switched on beforehand while their variables say 0. The loader only adds bits,
   // so a variable of 0 means "do not set"; that is why the loader needs a fresh flag word to show
   // a setting as off.
   g_flags = INITIAL_FLAGS | AF_ENABLE_ZONING | AF_COLLECT_ICMP_STATISTICS;
   LoadGlobalConfig();
   // Including the initial word checks that the load dropped none of its bits either.
   EXPECT_TRUE(Flags(AF_ENABLE_ZONING | AF_COLLECT_ICMP_STATISTICS | INITIAL_FLAGS, 0));
   ConfigDelete(L"Objects.EnableZoning");
   ConfigDelete(L"ICMP.CollectPollStatistics");
}

TEST(GlobalSettings, ClusterNodeUsesButDoesNotRewriteAnInvalidCacheMode)
{
   ASSERT_TRUE(ConfigWriteStr(L"Agent.DefaultCacheMode", L"0", true));
   // Cluster mode must be on before the load, since it decides whether the corrected value is
   // written to the table.
   LoadClusterMode(true);
   LogCapture log;
   LoadGlobalConfig();
   // Switched back right after the load, as the mode is process-wide and later tests expect it
   // off.
   LoadClusterMode(false);
   EXPECT_EQ(g_agentDefaultCacheMode, AGENT_CACHE_OFF);
   // The row keeps "0" although OFF is in effect; outside cluster mode the same input leaves "2"
   // in the table.
   EXPECT_EQ(StoredValue(L"Agent.DefaultCacheMode"), L"0");
   // The log line speaks of a reset in cluster mode too, so it does not tell whether the row was
   // changed.
   EXPECT_TRUE(log.contains(L"Invalid value 0 of Agent.DefaultCacheMode: reset to 2 (OFF)"));
   EXPECT_TRUE(log.contains(L"Global configuration loaded"));
   ConfigDelete(L"Agent.DefaultCacheMode");
}
} // namespace

namespace
{
// This choice comes from the metadata table, not from a configuration variable, and the flag and
// the log line must agree for both values.
TEST(GlobalSettings, SingleTablePerfDataChoosesTheSharedTablesWithALogLine)
{
   for (int32_t value : {0, 1})
   {
      SCOPED_TRACE(value);
      ASSERT_TRUE(MetaDataWriteInt32(L"SingleTablePerfData", value));
      // Needed on each pass because the loader does not clear bits: one left over would make the
      // value 0 look like 1.
      g_flags = INITIAL_FLAGS;
      LogCapture log;
      LoadGlobalConfig();
      EXPECT_EQ(IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA), value != 0);
      EXPECT_EQ(log.contains(L"Using single table for performance data storage"), value != 0);
   }
   // The last pass used 1 and left the flag on, so it is removed for the tests that follow.
   g_flags = INITIAL_FLAGS;
}
} // namespace
