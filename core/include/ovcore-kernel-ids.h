// Unique identifiers that the server hands out itself: 41 numbered groups,
// each a counter with a start value and a limit, moved past the largest
// stored identifier and the group's stored high-water mark at start-up (and
// again when a standby node activates). Once InitIdTable has run, no id is
// handed out before a mark above it is committed in the database, in blocks
// of ids, so a restart after a crash or a takeover skips ids, never reuses one.
//
// Thread-safety: each group's counter has a mutex of its own. When a block
// is taken into use, a thread of the id table's own stores the mark of the
// next block, the spare, with the counter unlocked; an id at the end of the
// block goes on into the spare without a database write, so ids may be
// taken under any lock while the group's ids come slower than that write.
// Only an id that finds neither (a burst faster than the write, a write that
// failed) stores a mark itself, holding the counter's mutex across it: on
// SQLite it is refused (0) to a thread that holds a write transaction, whose
// mark could only commit with that transaction, and it waits for the
// database's write turn, whose holder may be a save that takes an object's
// locks inside its transaction (an item or check list, an item). Where a
// thread can take ids before such a lock, it does; an id taken and then not
// used is a harmless gap. CreateUniqueId may be called from any thread once
// InitIdTable has run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct db_handle_t;

// clang-format off
#define IDG_NETWORK_OBJECT        0
#define IDG_EVENT                 1
#define IDG_ITEM                  2
#define IDG_SNMP_TRAP             3
#define IDG_ACTION                4
#define IDG_THRESHOLD             5
#define IDG_USER                  6
#define IDG_USER_GROUP            7
#define IDG_ALARM                 8
#define IDG_ALARM_NOTE            9
#define IDG_PACKAGE               10
#define IDG_BUSINESS_SERVICE_TICKET 11
#define IDG_OBJECT_TOOL           12
#define IDG_SCRIPT                13
#define IDG_AGENT_CONFIG          14
#define IDG_GRAPH                 15
#define IDG_AUTHTOKEN             16
#define IDG_MAPPING_TABLE         17
#define IDG_DCI_SUMMARY_TABLE     18
#define IDG_ALARM_CATEGORY        19
#define IDG_UA_MESSAGE            20
#define IDG_RACK_ELEMENT          21
#define IDG_PHYSICAL_LINK         22
#define IDG_WEBSVC_DEFINITION     23
#define IDG_OBJECT_CATEGORIES     24
#define IDG_GEO_AREAS             25
#define IDG_SSH_KEYS              26
#define IDG_OBJECT_QUERIES        27
#define IDG_BUSINESS_SERVICE_CHECK 28
#define IDG_BUSINESS_SERVICE_RECORD 29
#define IDG_MAINTENANCE_JOURNAL   30
#define IDG_PACKAGE_DEPLOYMENT_JOB 31
#define IDG_INCIDENT              32
#define IDG_INCIDENT_COMMENT      33
#define IDG_INCIDENT_ACTIVITY     34
#define IDG_STORAGE_CLASS_MIGRATION 35
#define IDG_TRUSTED_DEVICE        36
#define IDG_CONNECTION_HISTORY    37
#define IDG_AI_SAVED_PROMPT       38
#define IDG_NETCONF_QUERY         39
#define IDG_ROOM_ELEMENT          40
#define NUMBER_OF_GROUPS          41
// clang-format on

// False when the stored marks cannot be read. Waits for the spare marks
// asked for before, then drops every block and spare, so the next id of each
// group stores its mark again.
bool InitIdTable();
// Ends the thread that stores spare marks, letting a write it has begun
// finish: after it, only an id's own write stores a mark. Before the
// database is closed.
void ShutdownIdTable();
// 0 when the group is exhausted or its mark cannot be stored (logged on every
// such call).
uint32_t CreateUniqueId(int group);
// False when the write fails.
bool SaveFirstFreeDCIId(db_handle_t *hdb);
// Saves the counters of every group that keeps one, and every registered
// record counter, in one transaction.
void SaveIdCounters();

// A record counter a higher folder keeps (the last record of its log), saved
// by SaveIdCounters under its variable as the text the reader returns; a
// start, when given, runs in InitIdTable on its connection to move the
// counter past the stored records. Each folder registers its own from its
// registration function before the first InitIdTable; registering a variable
// again replaces its entry.
void RegisterSavedIdCounter(const wchar_t *variable, std::function<std::wstring()> reader,
                            std::function<void(db_handle_t *)> start = nullptr);
