// Identifier counters: each group is moved past the largest identifier its
// tables, saved variable and stored high-water mark know, then counts up to
// its limit in blocks, each covered by a stored mark before its first id is
// handed out; the block after the one in use is reserved ahead, off the
// thread that takes the ids.
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-ids.h"
#include "id-marks.h"
#include "id-spare-writer.h"
#include "id-table-reset.h"
#include "pooled-connection.h"

#include <ovlog.h>
#include <ovmutex.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

struct IdGroup
{
   const wchar_t *name;
   uint32_t start;
   uint32_t limit;
};

// clang-format off
static const IdGroup s_groups[NUMBER_OF_GROUPS] = {
   {L"Network Objects", 100, 0xFFFFFFFE},
   {L"Events", 100000, 0x7FFFFFFF},
   {L"Data Collection Items", 1, 0x7FFFFFFF},
   {L"SNMP Trap", 1, 0x7FFFFFFF},
   {L"Actions", 1, 0x7FFFFFFF},
   {L"Data Collection Thresholds", 1, 0x7FFFFFFF},
   {L"Users", 1, 0x3FFFFFFF},
   // Bit 30 set: a group identifier never collides with a user identifier.
   {L"User Groups", 0x40000001, 0x7FFFFFFF},
   {L"Alarms", 1, 0xFFFFFFFE},
   {L"Alarm Notes", 1, 0xFFFFFFFE},
   {L"Packages", 1, 0xFFFFFFFE},
   {L"Business Service Tickets", 1, 0xFFFFFFFE},
   {L"Object Tools", 10000, 0xFFFFFFFE},
   {L"Scripts", 10000, 0xFFFFFFFE},
   {L"Agent Configurations", 1, 0xFFFFFFFE},
   {L"Graphs", 1, 0xFFFFFFFE},
   {L"Authentication Tokens", 1, 0x7FFFFFFE},
   {L"Mapping Tables", 1, 0xFFFFFFFE},
   {L"DCI Summary Tables", 1, 0xFFFFFFFE},
   {L"Alarm Categories", 1, 0xFFFFFFFE},
   {L"User Agent Messages", 1, 0xFFFFFFFE},
   {L"Passive Rack Elements", 1, 0xFFFFFFFE},
   {L"Physical Links", 1, 0xFFFFFFFE},
   {L"Web Service Definitions", 1, 0xFFFFFFFE},
   {L"Object Categories", 1, 0xFFFFFFFE},
   {L"Geographical Areas", 1, 0xFFFFFFFE},
   {L"SSH Keys", 1, 0xFFFFFFFE},
   {L"Object Queries", 1, 0xFFFFFFFE},
   {L"Business Service Checks", 1, 0xFFFFFFFE},
   {L"Business Service Downtime Records", 1, 0xFFFFFFFE},
   {L"Maintenance journal", 1, 0xFFFFFFFE},
   {L"Package Deployment Jobs", 1, 0xFFFFFFFE},
   {L"Incidents", 1, 0xFFFFFFFE},
   {L"Incident Comments", 1, 0xFFFFFFFE},
   {L"Incident Activity Records", 1, 0xFFFFFFFE},
   {L"Storage Class Migrations", 1, 0xFFFFFFFE},
   {L"Trusted Devices", 1, 0xFFFFFFFE},
   {L"Connection History", 1, 0xFFFFFFFE},
   {L"AI Saved Prompts", 1, 0xFFFFFFFE},
   {L"NETCONF Queries", 1, 0xFFFFFFFE},
   {L"Passive Room Elements", 1, 0xFFFFFFFE}};
// clang-format on

struct IdColumn
{
   const wchar_t *table;
   const wchar_t *column;
};

struct IdSource
{
   int group;
   const wchar_t *variable; // saved counter, or null
   IdColumn columns[3];     // unused entries have a null table
};

// clang-format off
static const IdSource s_sources[] = {
   {IDG_NETWORK_OBJECT, L"FirstFreeObjectId", {{L"object_properties", L"object_id"}}},
   {IDG_EVENT, nullptr, {{L"event_cfg", L"event_code"}}},
   {IDG_ITEM, L"FirstFreeDCIId", {{L"items", L"item_id"}, {L"dc_tables", L"item_id"}, {L"dci_delete_list", L"dci_id"}}},
   {IDG_SNMP_TRAP, nullptr, {{L"snmp_trap_cfg", L"trap_id"}}},
   {IDG_ACTION, nullptr, {{L"actions", L"action_id"}}},
   {IDG_THRESHOLD, nullptr, {{L"thresholds", L"threshold_id"}, {L"dct_thresholds", L"id"}}},
   {IDG_USER, nullptr, {{L"users", L"id"}}},
   {IDG_USER_GROUP, nullptr, {{L"user_groups", L"id"}}},
   {IDG_ALARM, L"FirstFreeAlarmId", {{L"alarms", L"alarm_id"}}},
   {IDG_ALARM_NOTE, nullptr, {{L"alarm_notes", L"note_id"}}},
   {IDG_PACKAGE, nullptr, {{L"agent_pkg", L"pkg_id"}}},
   {IDG_BUSINESS_SERVICE_TICKET, nullptr, {{L"business_service_tickets", L"ticket_id"}}},
   {IDG_OBJECT_TOOL, nullptr, {{L"object_tools", L"tool_id"}}},
   {IDG_SCRIPT, nullptr, {{L"script_library", L"script_id"}}},
   {IDG_AGENT_CONFIG, nullptr, {{L"agent_configs", L"config_id"}}},
   {IDG_GRAPH, nullptr, {{L"graphs", L"graph_id"}}},
   {IDG_AUTHTOKEN, nullptr, {{L"auth_tokens", L"id"}}},
   {IDG_MAPPING_TABLE, nullptr, {{L"mapping_tables", L"id"}}},
   {IDG_DCI_SUMMARY_TABLE, nullptr, {{L"dci_summary_tables", L"id"}}},
   {IDG_ALARM_CATEGORY, nullptr, {{L"alarm_categories", L"id"}}},
   {IDG_UA_MESSAGE, nullptr, {{L"user_agent_notifications", L"id"}}},
   {IDG_RACK_ELEMENT, nullptr, {{L"rack_passive_elements", L"id"}}},
   {IDG_ROOM_ELEMENT, nullptr, {{L"room_passive_elements", L"id"}}},
   {IDG_PHYSICAL_LINK, nullptr, {{L"physical_links", L"id"}}},
   {IDG_WEBSVC_DEFINITION, nullptr, {{L"websvc_definitions", L"id"}}},
   {IDG_NETCONF_QUERY, nullptr, {{L"netconf_queries", L"id"}}},
   {IDG_OBJECT_CATEGORIES, nullptr, {{L"object_categories", L"id"}}},
   {IDG_GEO_AREAS, nullptr, {{L"geo_areas", L"id"}}},
   {IDG_SSH_KEYS, nullptr, {{L"ssh_keys", L"id"}}},
   {IDG_OBJECT_QUERIES, nullptr, {{L"object_queries", L"id"}}},
   {IDG_BUSINESS_SERVICE_CHECK, nullptr, {{L"business_service_checks", L"id"}}},
   {IDG_BUSINESS_SERVICE_RECORD, nullptr, {{L"business_service_downtime", L"record_id"}}},
   {IDG_MAINTENANCE_JOURNAL, nullptr, {{L"maintenance_journal", L"record_id"}}},
   {IDG_PACKAGE_DEPLOYMENT_JOB, L"FirstFreeDeploymentJobId", {{L"package_deployment_jobs", L"id"}}},
   {IDG_INCIDENT, nullptr, {{L"incidents", L"id"}}},
   {IDG_INCIDENT_COMMENT, nullptr, {{L"incident_comments", L"id"}}},
   {IDG_INCIDENT_ACTIVITY, nullptr, {{L"incident_activity_log", L"id"}}},
   {IDG_STORAGE_CLASS_MIGRATION, nullptr, {{L"dc_storage_class_migrations", L"id"}}},
   {IDG_TRUSTED_DEVICE, nullptr, {{L"trusted_devices", L"id"}}},
   {IDG_CONNECTION_HISTORY, nullptr, {{L"connection_history", L"record_id"}}},
   {IDG_AI_SAVED_PROMPT, nullptr, {{L"ai_saved_prompts", L"id"}}},};
// clang-format on

// Groups whose records the other node of a cluster may have written in its
// last transactions before this node took over.
static const int s_gapGroups[] = {IDG_ALARM, IDG_BUSINESS_SERVICE_RECORD, IDG_MAINTENANCE_JOURNAL, IDG_INCIDENT_ACTIVITY,
                                  IDG_CONNECTION_HISTORY};

// Ids below a group's reserved end are covered by its stored mark. When a
// block is taken into use, the writer's thread stores the mark of the spare
// block after it, so that the id at the reserved end goes on into the spare
// without a write; only an id that finds no spare (a burst faster than that
// write, or a write that failed) stores a mark itself, waiting for the
// database's write turn. A block used up within a second makes the spare
// asked for then twice as large, so that a group that hands out ids fast
// (alarms, connection history records) still writes its mark about once a
// second; two of the largest block bound the ids a crash skips.
static const uint32_t ID_BLOCK_BASE = 100;
static const uint32_t ID_BLOCK_MAX = 12800;
static const int64_t ID_BLOCK_FAST_MS = 1000;

struct IdCounter
{
   Mutex lock;
   uint32_t next = 0;
   uint32_t reservedEnd = 0;
   // The spare runs from reservedEnd to here, its mark stored; none at or below reservedEnd.
   uint32_t spareEnd = 0;
   uint32_t blockSize = ID_BLOCK_BASE; // of the block in use
   uint32_t spareSize = ID_BLOCK_BASE; // of the spare asked for
   int64_t reservedAtMs = 0;           // when the block in use was taken into use; 0 for none since InitIdTable
   // Advanced whenever the reservations are dropped, so that a spare whose
   // write was asked for before is not taken.
   uint64_t epoch = 0;
};

static IdCounter s_counters[NUMBER_OF_GROUPS];
// Set by the first InitIdTable: before it (tools, tests without a database)
// counters live in memory only.
static std::atomic<bool> s_marksStored{false};
static Mutex s_initLock;

// Lazily, so that a counter used before InitIdTable starts at its group's start.
static void StartCounter(int group)
{
   IdCounter &c = s_counters[group];
   c.next = std::max(c.next, s_groups[group].start);
}

static void RaiseCounter(int group, uint64_t next)
{
   IdCounter &c = s_counters[group];
   LockGuard guard(c.lock);
   StartCounter(group);
   if (next > c.next)
      c.next = static_cast<uint32_t>(std::min<uint64_t>(next, UINT32_MAX));
}

static uint32_t NextFreeId(int group)
{
   IdCounter &c = s_counters[group];
   LockGuard guard(c.lock);
   StartCounter(group);
   return c.next;
}

// Most of these tables belong to subsystems that a database may not have yet;
// a missing table leaves the counter without a failed query in the log.
static void RaiseToStoredMaximum(db_handle_t *hdb, int group, const wchar_t *table, const wchar_t *column)
{
   if (DBIsTableExist(hdb, table) == 0)
      return;
   wchar_t query[256];
   swprintf(query, 256, L"SELECT max(%ls) FROM %ls", column, table);
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return;
   if (DBGetNumRows(result) > 0 && !DBIsNull(result, 0, 0))
      RaiseCounter(group, static_cast<uint64_t>(DBGetFieldUInt32(result, 0, 0)) + 1);
   DBFreeResult(result);
}

static void RaiseFromSource(db_handle_t *hdb, const IdSource &source)
{
   if (source.group == IDG_STORAGE_CLASS_MIGRATION && g_dbSyntax != DB_SYNTAX_TSDB)
      return;
   if (source.variable != nullptr)
      RaiseCounter(source.group, ConfigReadULong(source.variable, NextFreeId(source.group)));

   for (const IdColumn &c : source.columns)
      if (c.table != nullptr)
         RaiseToStoredMaximum(hdb, source.group, c.table, c.column);
}

struct RegisteredCounter
{
   std::wstring variable;
   std::function<std::wstring()> reader;
   std::function<void(db_handle_t *)> start;
};

static Mutex s_registryLock;
static std::vector<RegisteredCounter> s_registeredCounters;

void RegisterSavedIdCounter(const wchar_t *variable, std::function<std::wstring()> reader, std::function<void(db_handle_t *)> start)
{
   LockGuard guard(s_registryLock);
   for (RegisteredCounter &counter : s_registeredCounters)
   {
      if (counter.variable == variable)
      {
         counter.reader = std::move(reader);
         counter.start = std::move(start);
         return;
      }
   }
   s_registeredCounters.push_back({variable, std::move(reader), std::move(start)});
}

// A copy, so that readers and starts, which read the database, run outside
// the registry's lock.
static std::vector<RegisteredCounter> RegisteredCounters()
{
   LockGuard guard(s_registryLock);
   return s_registeredCounters;
}

// Ids below the stored marks may have been handed out by a server that
// ended without saving its counters, so a counter starts at its mark at the
// least.
static bool RaiseToStoredMarks(db_handle_t *hdb)
{
   uint32_t marks[NUMBER_OF_GROUPS] = {};
   if (!ReadIdMarks(hdb, marks, NUMBER_OF_GROUPS))
   {
      ovlog_write_tag(OVLOG_ERROR, L"core", L"Cannot read stored identifier high-water marks");
      return false;
   }
   for (int group = 0; group < NUMBER_OF_GROUPS; group++)
      RaiseCounter(group, marks[group]);
   return true;
}

// Called with the counter's lock held.
static void ForgetBlocks(IdCounter &c)
{
   c.reservedEnd = 0;
   c.spareEnd = 0;
   c.epoch++;
}

// The next id of every group stores its mark again, so that a database whose
// marks stand lower than this process's blocks (one restored from a backup)
// is raised before an id above its marks is used.
static void DropReservations()
{
   for (IdCounter &c : s_counters)
   {
      LockGuard guard(c.lock);
      ForgetBlocks(c);
      c.blockSize = ID_BLOCK_BASE;
      c.spareSize = ID_BLOCK_BASE;
      c.reservedAtMs = 0;
   }
}

bool InitIdTable()
{
   // The marks read below then include every spare this process asked for.
   SettleSpareWriter();
   std::vector<RegisteredCounter> registered = RegisteredCounters();
   PooledConnection db;
   LockGuard guard(s_initLock);
   for (const IdSource &source : s_sources)
      RaiseFromSource(db.get(), source);
   if (!RaiseToStoredMarks(db.get()))
      return false;
   for (const RegisteredCounter &counter : registered)
      if (counter.start)
         counter.start(db.get());

   uint32_t gap = HAGetRecordIdGap();
   for (int group : s_gapGroups)
      RaiseCounter(group, static_cast<uint64_t>(NextFreeId(group)) + gap);
   DropReservations();
   s_marksStored = true;
   return true;
}

static uint32_t BlockEnd(int group, uint32_t start, uint32_t size)
{
   return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(start) + size, s_groups[group].limit));
}

static int64_t NowMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The size of the spare asked for when a block is taken into use now.
static uint32_t GrownBlockSize(const IdCounter &c, int64_t now)
{
   bool usedUpFast = (c.reservedAtMs != 0) && (now - c.reservedAtMs < ID_BLOCK_FAST_MS);
   return usedUpFast ? std::min(c.blockSize * 2, ID_BLOCK_MAX) : ID_BLOCK_BASE;
}

// Called with the counter's lock held, its mark stored up to the end.
static void TakeIntoUse(int group, IdCounter &c, uint32_t end, uint32_t spareSize, int64_t now)
{
   c.blockSize = end - c.next;
   c.reservedEnd = end;
   c.spareEnd = 0;
   c.spareSize = spareSize;
   c.reservedAtMs = now;
   AskSpareWriter(group);
}

// Called with the counter's lock held.
static bool TakeSpare(int group, IdCounter &c)
{
   if (c.spareEnd <= c.reservedEnd)
      return false;
   int64_t now = NowMs();
   TakeIntoUse(group, c, c.spareEnd, GrownBlockSize(c, now), now);
   return true;
}

// Called with the counter's lock held: the ids of the group wait for the
// write, which they would need anyway.
static bool ReserveBlock(int group, IdCounter &c)
{
   int64_t now = NowMs();
   uint32_t blockSize = GrownBlockSize(c, now);
   uint32_t end = BlockEnd(group, c.next, blockSize);
   if (!StoreIdMark(group, end))
   {
      ovlog_write_tag(OVLOG_ERROR, L"core", L"Unable to assign unique ID to object in group \"%ls\": its high-water mark cannot be stored",
                      s_groups[group].name);
      return false;
   }
   TakeIntoUse(group, c, end, blockSize, now);
   return true;
}

struct SpareRequest
{
   uint32_t start;
   uint32_t end;
   uint64_t epoch;
};

// Empty (start equal to end) when the group has no block in use, already
// has its spare, or has reached its limit.
static SpareRequest NextSpare(int group, const IdCounter &c)
{
   if ((c.reservedEnd == 0) || (c.spareEnd > c.reservedEnd))
      return {0, 0, c.epoch};
   return {c.reservedEnd, BlockEnd(group, c.reservedEnd, c.spareSize), c.epoch};
}

void ReserveSpareBlock(int group)
{
   IdCounter &c = s_counters[group];
   SpareRequest spare;
   {
      LockGuard guard(c.lock);
      spare = NextSpare(group, c);
   }
   if (spare.start >= spare.end)
      return;
   // Unlocked: the ids of the group go on from the block in use while the
   // write waits for the write turn, which a save may hold while it waits for
   // a lock that a thread taking an id holds.
   bool stored = StoreIdMark(group, spare.end);
   {
      LockGuard guard(c.lock);
      // An id that found no spare meanwhile has stored a block of its own.
      if (stored && (c.epoch == spare.epoch) && (c.reservedEnd == spare.start))
         c.spareEnd = spare.end;
   }
   if (!stored)
      ovlog_debug_tag(L"core", 4, L"No spare identifier block for group \"%ls\": its high-water mark cannot be stored",
                      s_groups[group].name);
}

uint32_t CreateUniqueId(int group)
{
   if (group < 0 || group >= NUMBER_OF_GROUPS)
      return 0;
   IdCounter &c = s_counters[group];
   LockGuard guard(c.lock);
   StartCounter(group);
   if (c.next >= s_groups[group].limit)
   {
      ovlog_write_tag(OVLOG_ERROR, L"core",
                      L"Unable to assign unique ID to object in group \"%ls\". You should perform database optimization to fix that.",
                      s_groups[group].name);
      return 0;
   }
   if (s_marksStored && (c.next >= c.reservedEnd) && !TakeSpare(group, c) && !ReserveBlock(group, c))
      return 0;
   return c.next++;
}

void ForgetIdCounters()
{
   // A process that ends has no write of its own left.
   SettleSpareWriter();
   LockGuard guard(s_initLock);
   for (IdCounter &c : s_counters)
   {
      LockGuard counterGuard(c.lock);
      c.next = 0;
      ForgetBlocks(c);
   }
}

void ShutdownIdTable()
{
   StopSpareWriter();
}

static bool WriteCounter(db_handle_t *hdb, const wchar_t *name, const wchar_t *value)
{
   return ConfigWriteStr(hdb, name, value, true, false, true);
}

bool SaveFirstFreeDCIId(db_handle_t *hdb)
{
   return WriteCounter(hdb, L"FirstFreeDCIId", std::to_wstring(NextFreeId(IDG_ITEM)).c_str());
}

struct SavedCounter
{
   std::wstring name;
   std::wstring value;
};

// Every value is taken before the transaction starts, so that no reader of
// another connection runs while it holds the database.
static std::vector<SavedCounter> CollectCounters()
{
   std::vector<SavedCounter> counters = {{L"FirstFreeObjectId", std::to_wstring(NextFreeId(IDG_NETWORK_OBJECT))},
                                         {L"FirstFreeDCIId", std::to_wstring(NextFreeId(IDG_ITEM))},
                                         {L"FirstFreeAlarmId", std::to_wstring(NextFreeId(IDG_ALARM))},
                                         {L"FirstFreeDeploymentJobId", std::to_wstring(NextFreeId(IDG_PACKAGE_DEPLOYMENT_JOB))}};
   std::vector<RegisteredCounter> registered = RegisteredCounters();
   for (const RegisteredCounter &counter : registered)
      counters.push_back({counter.variable, counter.reader()});
   return counters;
}

void SaveIdCounters()
{
   std::vector<SavedCounter> counters = CollectCounters();
   PooledConnection db;
   if (!DBBegin(db.get()))
      return;
   for (const SavedCounter &counter : counters)
      WriteCounter(db.get(), counter.name.c_str(), counter.value.c_str());
   DBCommit(db.get());
}
