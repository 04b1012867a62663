// Server configuration variables: named text values in the database table
// "config" (long ones in "config_clob") that operators change while the
// server runs. Every reader gives its own default for a variable that does
// not exist. Reads are served from an in-memory cache of the whole table;
// writes go to the database first, then to the cache, and every successful
// write passes through one change dispatcher that pushes the new value into
// the running server (a flag bit, an in-memory number, or a subsystem's
// handler).
//
// Names must be shorter than 128 characters to be read and shorter than 64 to
// be written. Names and values always travel as bound parameters.
//
// Thread-safety: every function may be called from any thread. Change
// handlers run after the cache lock is released, so they may read variables.
// Heap results are the caller's (MemFree).
#pragma once

#include <ovtypes.h>

#include <map>
#include <string>

struct db_handle_t;

bool ConfigReadStrEx(db_handle_t *hdb, const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue);
bool ConfigReadStr(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue);
wchar_t *ConfigReadStr(const wchar_t *name, const wchar_t *defaultValue);
bool ConfigReadStrA(const wchar_t *name, char *buffer, size_t size, const char *defaultValue);
bool ConfigReadStrUTF8(const wchar_t *name, char *buffer, size_t size, const char *defaultValue);
char *ConfigReadStrUTF8(const wchar_t *name, const char *defaultValue);
bool ConfigReadBoolean(const wchar_t *name, bool defaultValue);
int32_t ConfigReadInt(const wchar_t *name, int32_t defaultValue);
int32_t ConfigReadIntEx(db_handle_t *hdb, const wchar_t *name, int32_t defaultValue);
uint32_t ConfigReadULong(const wchar_t *name, uint32_t defaultValue);
int64_t ConfigReadInt64(const wchar_t *name, int64_t defaultValue);
uint64_t ConfigReadUInt64(const wchar_t *name, uint64_t defaultValue);
bool ConfigReadByteArray(const wchar_t *name, int32_t *array, size_t count, int32_t defaultValue);

bool ConfigWriteStr(const wchar_t *name, const wchar_t *value, bool create, bool visible = true, bool needRestart = false);
bool ConfigWriteStr(db_handle_t *hdb, const wchar_t *name, const wchar_t *value, bool create, bool visible = true,
                    bool needRestart = false);
bool ConfigWriteInt(const wchar_t *name, int32_t value, bool create, bool visible = true, bool needRestart = false);
bool ConfigWriteInt(db_handle_t *hdb, const wchar_t *name, int32_t value, bool create, bool visible = true, bool needRestart = false);
bool ConfigWriteUInt32(const wchar_t *name, uint32_t value, bool create, bool visible = true, bool needRestart = false);
bool ConfigWriteInt64(const wchar_t *name, int64_t value, bool create, bool visible = true, bool needRestart = false);
bool ConfigWriteUInt64(const wchar_t *name, uint64_t value, bool create, bool visible = true, bool needRestart = false);
bool ConfigWriteByteArray(const wchar_t *name, const int32_t *array, size_t count, bool create, bool visible = true,
                          bool needRestart = false);
bool ConfigDelete(const wchar_t *name);
// How long a write or deletion of a variable waits for the database at most,
// for a connection and again for a lost connection to come back, before it
// fails; a caller answering a client over its own reads holds a
// DBReconnectLimit of the same bound.
constexpr uint32_t CONFIG_WRITE_WAIT_MS = 3000;

wchar_t *ConfigReadCLOB(const wchar_t *name, const wchar_t *defaultValue);
char *ConfigReadCLOBUTF8(const wchar_t *name, const char *defaultValue);
bool ConfigWriteCLOB(const wchar_t *name, const wchar_t *value, bool create);

// Whether the variable holds a password or another secret, whose value is
// never shown in the clear.
bool IsSecretConfigVariable(const wchar_t *name);

// Changed variables (name to new value) found by a cache reload.
typedef std::map<std::wstring, std::wstring> ConfigChangeMap;

bool LoadConfigCache();
bool ReloadConfigCache(ConfigChangeMap *changes);
void ConfigApplyChanges(const ConfigChangeMap &changes);
void OnConfigVariableChange(bool isCLOB, const wchar_t *name, const wchar_t *value);

// Visits every cached variable under the read lock; the callback must not
// call any function of this header.
void EnumerateConfigCache(void (*callback)(const wchar_t *name, const wchar_t *value, void *context), void *context);

// How a subsystem hears about changes of its settings. A key ending in "."
// is a prefix. Registered keys are matched after the built-in flags and
// numbers; the first registered match wins. Register during start-up.
typedef void (*ConfigChangeHandler)(const wchar_t *name, const wchar_t *value);
void RegisterConfigChangeHandler(const wchar_t *nameOrPrefix, ConfigChangeHandler handler);
// Handlers of the long variables that rebuild log parsers.
void RegisterConfigCLOBChangeHandler(const wchar_t *name, ConfigChangeHandler handler);

// Settings that the change dispatcher keeps in memory for their readers.
extern uint32_t g_agentCommandTimeout;
extern uint32_t g_agentConnectionRetries;
extern uint32_t g_agentConnectionTimeout;
// 1: agent links may be compressed unless a node says otherwise.
extern uint32_t g_agentDefaultCompressionMode;
extern uint32_t g_agentRestartWaitTime;
extern uint32_t g_agentUploadBandwidthLimit;
extern uint32_t g_clientFirstPacketTimeout;
// Bytes a session may have posted and not yet written; a client that reads
// slower than that is disconnected rather than buffered without end.
extern uint32_t g_clientMaxPostedBytes;
extern uint32_t g_defaultDCIPollingInterval;
extern uint32_t g_defaultDCIRetentionTime;
extern uint32_t g_instancePollingInterval;
extern uint32_t g_instanceRetentionTime;
extern uint32_t g_icmpPingSize;
extern uint32_t g_icmpPingTimeout;
extern uint32_t g_icmpPollingInterval;
extern uint32_t g_passiveDiscoveryInterval;
extern uint32_t g_autobindPollingInterval;
extern uint32_t g_conditionPollingInterval;
extern uint32_t g_configurationPollingInterval;
extern uint32_t g_networkMapUpdateInterval;
extern uint32_t g_resolveDNSToIPOnStatusPoll;
extern uint32_t g_resolveDNSToIPOnStatusPollInterval;
extern uint32_t g_statusPollingInterval;
extern uint32_t g_snmpMinVersion;
extern uint32_t g_snmpTrapRateLimitThreshold;
extern uint32_t g_snmpTrapRateLimitDuration;
extern uint32_t g_topologyPollingInterval;
extern uint32_t g_routingTableUpdateInterval;
extern char g_snmpCodepage[16];
