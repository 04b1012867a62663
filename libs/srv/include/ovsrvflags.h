// The server flag word: one bit per server-wide switch or state, shared by
// the server core, its modules and the tools that link this library. Bit
// numbers are fixed: the console lists flags by them and configuration keys
// and variables map onto them.
//
// Thread-safety: change bits only through the helpers below once threads
// run; they are atomic, so concurrent changes of different bits are not
// lost. The word is a plain integer so that configuration templates can
// fill flag bits in it at start-up, before other threads exist.
#pragma once

#include <cstdint>

// clang-format off
#define AF_DAEMON                              (UINT64_C(1) << 0)
#define AF_USE_SYSLOG                          (UINT64_C(1) << 1)
#define AF_PASSIVE_NETWORK_DISCOVERY           (UINT64_C(1) << 2)
#define AF_ACTIVE_NETWORK_DISCOVERY            (UINT64_C(1) << 3)
#define AF_ENABLE_8021X_STATUS_POLL            (UINT64_C(1) << 4)
#define AF_DELETE_EMPTY_SUBNETS                (UINT64_C(1) << 5)
#define AF_ENABLE_SNMP_TRAPD                   (UINT64_C(1) << 6)
#define AF_ENABLE_ZONING                       (UINT64_C(1) << 7)
#define AF_SYNC_NODE_NAMES_WITH_DNS            (UINT64_C(1) << 8)
#define AF_CHECK_TRUSTED_OBJECTS               (UINT64_C(1) << 9)
#define AF_ENABLE_OVSL_CONTAINER_FUNCTIONS     (UINT64_C(1) << 11)
#define AF_USE_FQDN_FOR_NODE_NAMES             (UINT64_C(1) << 12)
#define AF_APPLY_TO_DISABLED_DCI_FROM_TEMPLATE (UINT64_C(1) << 13)
#define AF_DEBUG_CONSOLE_DISABLED              (UINT64_C(1) << 14)
#define AF_AUTOBIND_ON_CONF_POLL               (UINT64_C(1) << 15)
#define AF_WRITE_FULL_DUMP                     (UINT64_C(1) << 16)
#define AF_RESOLVE_NODE_NAMES                  (UINT64_C(1) << 17)
#define AF_CATCH_EXCEPTIONS                    (UINT64_C(1) << 18)
#define AF_HELPDESK_LINK_ACTIVE                (UINT64_C(1) << 19)
#define AF_DB_LOCKED                           (UINT64_C(1) << 20)
#define AF_DB_CONNECTION_LOST                  (UINT64_C(1) << 21)
#define AF_NO_NETWORK_CONNECTIVITY             (UINT64_C(1) << 22)
#define AF_EVENT_STORM_DETECTED                (UINT64_C(1) << 23)
#define AF_SNMP_TRAP_DISCOVERY                 (UINT64_C(1) << 24)
#define AF_TRAPS_FROM_UNMANAGED_NODES          (UINT64_C(1) << 25)
#define AF_PERFDATA_STORAGE_DRIVER_LOADED      (UINT64_C(1) << 26)
#define AF_BACKGROUND_LOG_WRITER               (UINT64_C(1) << 27)
#define AF_CASE_INSENSITIVE_LOGINS             (UINT64_C(1) << 28)
#define AF_TRAP_SOURCES_IN_ALL_ZONES           (UINT64_C(1) << 29)
#define AF_SYSLOG_DISCOVERY                    (UINT64_C(1) << 30)
#define AF_CACHE_DB_ON_STARTUP                 (UINT64_C(1) << 31)
#define AF_ENABLE_OVSL_FILE_IO_FUNCTIONS       (UINT64_C(1) << 32)
#define AF_DB_SUPPORTS_MERGE                   (UINT64_C(1) << 33)
#define AF_SINGLE_TABLE_PERF_DATA              (UINT64_C(1) << 35)
#define AF_MERGE_DUPLICATE_NODES               (UINT64_C(1) << 36)
#define AF_SYSTEMD_DAEMON                      (UINT64_C(1) << 37)
#define AF_USE_SYSTEMD_JOURNAL                 (UINT64_C(1) << 38)
#define AF_COLLECT_ICMP_STATISTICS             (UINT64_C(1) << 39)
#define AF_LOG_IN_JSON_FORMAT                  (UINT64_C(1) << 40)
#define AF_LOG_TO_STDOUT                       (UINT64_C(1) << 41)
#define AF_DBWRITER_HK_INTERLOCK               (UINT64_C(1) << 42)
#define AF_LOG_ALL_SNMP_TRAPS                  (UINT64_C(1) << 43)
#define AF_ALLOW_TRAP_VARBIND_CONVERSION       (UINT64_C(1) << 44)
#define AF_EVENT_PROCESSING_METADATA           (UINT64_C(1) << 45)
#define AF_DISABLE_AGENT_PROBE                 (UINT64_C(1) << 46)
#define AF_DISABLE_ETHERNETIP_PROBE            (UINT64_C(1) << 47)
#define AF_DISABLE_SNMP_V1_PROBE               (UINT64_C(1) << 48)
#define AF_DISABLE_SNMP_V2_PROBE               (UINT64_C(1) << 49)
#define AF_DISABLE_SNMP_V3_PROBE               (UINT64_C(1) << 50)
#define AF_DISABLE_SSH_PROBE                   (UINT64_C(1) << 51)
#define AF_ENABLE_UNMATCHED_TRAP_EVENT         (UINT64_C(1) << 52)
#define AF_DEVICE_BACKUP_API_ENABLED           (UINT64_C(1) << 54)
#define AF_DC_SCHEDULER_REQUIRES_CONNECTIVITY  (UINT64_C(1) << 55)
#define AF_CLOUD_CONNECTORS_PRESENT            (UINT64_C(1) << 56)
#define AF_RESTRICT_SCRIPT_WRITES              (UINT64_C(1) << 57)
#define AF_SYNC_NODE_NAMES_WITH_SNMP_SYSNAME   (UINT64_C(1) << 58)
#define AF_ENABLE_LOCAL_ADMIN_INTERFACE        (UINT64_C(1) << 59)
#define AF_SERVER_INITIALIZED                  (UINT64_C(1) << 62)
#define AF_SHUTDOWN                            (UINT64_C(1) << 63)
// clang-format on

// Starts as AF_USE_SYSLOG | AF_WRITE_FULL_DUMP | AF_CATCH_EXCEPTIONS |
// AF_CACHE_DB_ON_STARTUP | AF_ENABLE_LOCAL_ADMIN_INTERFACE.
extern uint64_t g_flags;

inline void SetServerFlag(uint64_t flag)
{
   __atomic_fetch_or(&g_flags, flag, __ATOMIC_SEQ_CST);
}
inline void ClearServerFlag(uint64_t flag)
{
   __atomic_fetch_and(&g_flags, ~flag, __ATOMIC_SEQ_CST);
}
inline void SetServerFlag(uint64_t flag, bool on)
{
   on ? SetServerFlag(flag) : ClearServerFlag(flag);
}
inline bool IsServerFlagSet(uint64_t flag)
{
   return (__atomic_load_n(&g_flags, __ATOMIC_SEQ_CST) & flag) != 0;
}
