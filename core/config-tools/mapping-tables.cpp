// The mapping table registry: the tables loaded at activation, created,
// replaced and deleted by clients and the web API. Every change is stored
// first and reaches memory only when the database took it; the client
// sessions hear of it after the lock is released. Changes run one at a
// time under their own mutex, so the readers' lock is taken only for the
// swap in memory and no lookup of a script waits for a database write.
#include "mapping-table.h"

#include "ovcore-config-tools-mapping.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-users.h"

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <jansson.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

#define MTABLES_DEBUG_TAG L"mtables"

// Where both are needed, the change mutex is taken before this lock, and a new change has to keep
// that order to avoid a deadlock.
WritePreferringRWLock g_mappingTablesLock;
std::mutex g_mappingTablesChangeMutex;
std::vector<std::unique_ptr<MappingTable>> g_mappingTables;

namespace
{
// Distance between the field ids of two tables in the list message. Each table fills the first
// five, so the second starts at VID_LIST_BASE + 10.
const uint32_t LIST_STRIDE = 10;

// Atomic because it may be set while another thread is notifying; null means that nobody is told.
std::atomic<void (*)(uint32_t, uint32_t)> s_notifier{nullptr};


// Gives the first match in list order, or the end. The iterator holds only while the list cannot
// change, so the caller keeps the lock or the change mutex for as long as it uses it.
template <typename Predicate> std::vector<std::unique_ptr<MappingTable>>::iterator FindTable(Predicate matches)
{
   return std::find_if(g_mappingTables.begin(), g_mappingTables.end(), [&matches](const std::unique_ptr<MappingTable> &table) { return matches(*table); });
}

// Takes over both JSON references and releases them even when no audit function is set, so callers
// can pass a fresh toJson() directly. Either may be null, which json_decref accepts. The format
// has to take the name first and the id second.
void WriteAudit(const MappingTableAudit &audit, json_t *oldValue, json_t *newValue, const wchar_t *format, const wchar_t *name, uint32_t id)
{
   if (audit.write)
   {
      StringBuffer text;
      text.appendFormattedString(format, name, id);
      audit.write(oldValue, newValue, text.cstr());
   }
   json_decref(oldValue);
   json_decref(newValue);
}

// Another table than the one of ownId with the GUID, or (checkName) the
// name, letter case ignored. Under the lock or the change mutex.
bool IsTakenByAnother(const MappingTable &table, uint32_t ownId, bool checkName)
{
   // The table with ownId is passed over so that an update does not collide with itself. A
   // creation passes 0, an id that CreateTable refuses, so the tables created here all count as
   // others.
   return FindTable(
              [&](const MappingTable &other)
              {
                 return (other.id != ownId) &&
                        (other.guid.equals(table.guid) || (checkName && other.hasName && !wcscasecmp(other.name.c_str(), table.name.c_str())));
              }) != g_mappingTables.end();
}

// Under the change mutex.
uint32_t CreateTable(std::unique_ptr<MappingTable> table, uint32_t *id, const MappingTableAudit &audit)
{
   // The id is needed before the save because it is the key of the stored rows. An id of 0 means
   // that none could be had and ends the creation before anything is written.
   table->id = CreateUniqueId(IDG_MAPPING_TABLE);
   if ((table->id == 0) || !table->saveToDatabase())
      return RCC_DB_FAILURE;
   // Audit, log and the returned id all read the table, so they come before the move into the list
   // leaves the pointer null.
   WriteAudit(audit, nullptr, table->toJson(), L"Mapping table %ls [%u] created", table->displayName(), table->id);
   ovlog_debug_tag(MTABLES_DEBUG_TAG, 4, L"Created new mapping table \"%ls\" [%u]", table->displayName(), table->id);
   *id = table->id;
   // Taken only now, with the database work done, so script lookups wait for no more than the
   // append and the reindexing.
   MappingTablesWriteLock lock;
   g_mappingTables.push_back(std::move(table));
   ReindexMappingTables();
   return RCC_SUCCESS;
}

// Under the change mutex; the stored table stays when the save fails.
uint32_t ReplaceTable(std::vector<std::unique_ptr<MappingTable>>::iterator stored, std::unique_ptr<MappingTable> table,
                      const MappingTableAudit &audit)
{
   if (!table->saveToDatabase())
      return RCC_DB_FAILURE;
   // Has to precede the swap, since the old value is read from the stored table that the swap
   // destroys. Reading it without the readers' lock is possible because the change mutex keeps
   // other changes out.
   WriteAudit(audit, (*stored)->toJson(), table->toJson(), L"Mapping table %ls [%u] updated", table->displayName(), table->id);
   ovlog_debug_tag(MTABLES_DEBUG_TAG, 4, L"Mapping table \"%ls\" [%u] updated", table->displayName(), table->id);
   // The assignment below frees the old table, so no reader may still be using it. The iterator is
   // still good here: the list has not changed since the caller found it under the change mutex.
   MappingTablesWriteLock lock;
   *stored = std::move(table);
   ReindexMappingTables();
   return RCC_SUCCESS;
}

// Passes the code through and tells the sessions only of a success. Callers use it after their
// locked block has ended; a creation is announced with the same code as an update.
uint32_t NotifiedChange(uint32_t rcc, uint32_t id)
{
   if (rcc == RCC_SUCCESS)
      NotifyMappingTableChange(NOTIFY_MAPPING_TABLE_UPDATED, id);
   return rcc;
}
} // namespace

std::vector<std::unique_ptr<MappingTable>>::iterator FindMappingTableById(uint32_t id)
{
   return FindTable([id](const MappingTable &table) { return table.id == id; });
}

std::vector<std::unique_ptr<MappingTable>>::iterator FindMappingTableByGuid(const uuid &guid)
{
   return FindTable([&guid](const MappingTable &table) { return table.guid.equals(guid); });
}

std::vector<std::unique_ptr<MappingTable>>::iterator FindMappingTableByName(const wchar_t *name)
{
   // A table without a name is passed over, so it does not answer even to an empty name.
   return FindTable([name](const MappingTable &table) { return table.hasName && !wcscasecmp(table.name.c_str(), name); });
}

void SetMappingTableNotifier(void (*notifier)(uint32_t code, uint32_t id))
{
   s_notifier = notifier;
}

void NotifyMappingTableChange(uint32_t code, uint32_t id)
{
   // Read once into a local, so that a notifier cleared by another thread between the test and the
   // call cannot lead to a call through null.
   void (*notifier)(uint32_t, uint32_t) = s_notifier;
   if (notifier != nullptr)
      notifier(code, id);
}

bool LoadMappingTables()
{
   // The new list is built aside, and lookups go on using the old one until the swap below.
   std::vector<std::unique_ptr<MappingTable>> loaded;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   std::vector<uint32_t> ids;
   bool selected = DBReadRows(DBSelect(hdb, L"SELECT id FROM mapping_tables"),
                              [&ids](db_result_t *result, int row) { ids.push_back(DBGetFieldUInt32(result, row, 0)); });
   // The ids are collected first and each table is then read by its own queries on the same
   // connection, after the pass over the id rows is over.
   for (uint32_t id : ids)
   {
      std::unique_ptr<MappingTable> table = MappingTable::createFromDatabase(hdb, id);
      if (table != nullptr)
         loaded.push_back(std::move(table));
   }
   DBConnectionPoolReleaseConnection(hdb);
   MappingTablesChangeLock change;
   MappingTablesWriteLock lock;
   g_mappingTables = std::move(loaded);
   ReindexMappingTables();
   ovlog_debug_tag(MTABLES_DEBUG_TAG, 2, L"%d mapping tables loaded", static_cast<int>(g_mappingTables.size()));
   return selected;
}

// Gives 0 for an unknown GUID, the id that names no table.
uint32_t GetMappingTableId(const uuid &guid)
{
   MappingTablesReadLock lock;
   auto table = FindMappingTableByGuid(guid);
   return (table != g_mappingTables.end()) ? (*table)->id : 0;
}

// Gives a default-constructed GUID for an unknown id.
uuid GetMappingTableGuid(uint32_t id)
{
   MappingTablesReadLock lock;
   auto table = FindMappingTableById(id);
   return (table != g_mappingTables.end()) ? (*table)->guid : uuid();
}

uint32_t ListMappingTables(OVCPMessage *msg)
{
   MappingTablesReadLock lock;
   // The count and the entries are written under one hold of the lock, so they agree even when
   // tables are being created or deleted.
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(g_mappingTables.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &table : g_mappingTables)
   {
      msg->setField(base, table->id);
      msg->setField(base + 1, table->displayName());
      msg->setField(base + 2, table->description.c_str());
      msg->setField(base + 3, table->flags);
      msg->setField(base + 4, table->guid);
      base += LIST_STRIDE;
   }
   return RCC_SUCCESS;
}

json_t *ListMappingTablesAsJson()
{
   // The caller owns the returned array. Each item's reference passes to the array when it is
   // appended, so items are not released here.
   json_t *list = json_array();
   MappingTablesReadLock lock;
   for (const auto &table : g_mappingTables)
   {
      json_t *item = json_object();
      json_object_set_new(item, "id", json_integer(table->id));
      json_object_set_new(item, "guid", json_string_w(table->guid.toString().cstr()));
      json_object_set_new(item, "name", json_string_w(table->displayName()));
      json_object_set_new(item, "description", json_string_w(table->description.c_str()));
      json_object_set_new(item, "flags", json_integer(table->flags));
      json_array_append_new(list, item);
   }
   return list;
}

uint32_t GetMappingTable(uint32_t id, OVCPMessage *msg)
{
   MappingTablesReadLock lock;
   auto table = FindMappingTableById(id);
   if (table == g_mappingTables.end())
      return RCC_INVALID_MAPPING_TABLE_ID;
   (*table)->fillMessage(msg);
   return RCC_SUCCESS;
}

// The JSON is built under the lock and shares nothing with the table afterwards; the caller
// releases it. Null means an unknown id.
json_t *GetMappingTableAsJson(uint32_t id)
{
   MappingTablesReadLock lock;
   auto table = FindMappingTableById(id);
   return (table != g_mappingTables.end()) ? (*table)->toJson() : nullptr;
}

void CreateMappingTableExportRecord(json_t *array, uint32_t id)
{
   // An unknown id adds nothing to the array, so an export can go on past a table deleted in the
   // meantime.
   json_t *record = GetMappingTableAsJson(id);
   if (record != nullptr)
      json_array_append_new(array, record);
}

// An id of 0 in the request creates a table, any other replaces the whole stored table of that id.
// The message is parsed before the mutex is taken, to keep other changes waiting less.
uint32_t UpdateMappingTable(const OVCPMessage &request, uint32_t *id, const MappingTableAudit &audit)
{
   std::unique_ptr<MappingTable> table = MappingTable::createFromMessage(request);
   uint32_t requestedId = request.getFieldAsUInt32(VID_MAPPING_TABLE_ID);
   uint32_t rcc;
   {
      MappingTablesChangeLock change;
      // Only the GUID is checked for requests by message; the JSON functions below check the name
      // too. Returning from inside this block releases the mutex and sends no notification.
      if (IsTakenByAnother(*table, requestedId, false))
         return RCC_OBJECT_ALREADY_EXISTS;
      if (requestedId == 0)
      {
         rcc = CreateTable(std::move(table), id, audit);
      }
      else
      {
         auto stored = FindMappingTableById(requestedId);
         if (stored == g_mappingTables.end())
            return RCC_INVALID_MAPPING_TABLE_ID;
         // createFromMessage leaves the id at 0, so it has to be set before the save, which would
         // otherwise write the rows under id 0.
         table->id = requestedId;
         rcc = ReplaceTable(stored, std::move(table), audit);
         *id = requestedId;
      }
   }
   return NotifiedChange(rcc, *id);
}

uint32_t CreateMappingTableFromJson(json_t *json, uint32_t *id, const MappingTableAudit &audit)
{
   // The 0 stands in until CreateTable assigns the real id under the mutex.
   std::unique_ptr<MappingTable> table = MappingTable::createFromJson(json, 0);
   uint32_t rcc;
   {
      MappingTablesChangeLock change;
      if (IsTakenByAnother(*table, 0, true))
         return RCC_OBJECT_ALREADY_EXISTS;
      rcc = CreateTable(std::move(table), id, audit);
   }
   return NotifiedChange(rcc, *id);
}

uint32_t ModifyMappingTableFromJson(uint32_t id, json_t *json, const MappingTableAudit &audit)
{
   uint32_t rcc;
   {
      MappingTablesChangeLock change;
      auto stored = FindMappingTableById(id);
      if (stored == g_mappingTables.end())
         return RCC_INVALID_MAPPING_TABLE_ID;
      // A partial update: members missing from the request keep their stored values. The merge is
      // of the top level only, so a member that is present replaces the stored one whole, arrays
      // included. Reading the stored table under the change mutex keeps two updates from
      // overwriting each other's members.
      json_t *merged = (*stored)->toJson();
      json_object_update(merged, json);
      // Put back after the merge so that a "guid" in the request cannot change the table's
      // identity.
      json_object_set_new(merged, "guid", json_string_w((*stored)->guid.toString().cstr()));
      std::unique_ptr<MappingTable> table = MappingTable::createFromJson(merged, id);
      json_decref(merged);
      if (IsTakenByAnother(*table, id, true))
         return RCC_OBJECT_ALREADY_EXISTS;
      rcc = ReplaceTable(stored, std::move(table), audit);
   }
   return NotifiedChange(rcc, id);
}

uint32_t DeleteMappingTable(uint32_t id, const MappingTableAudit &audit)
{
   {
      MappingTablesChangeLock change;
      auto table = FindMappingTableById(id);
      if (table == g_mappingTables.end())
         return RCC_INVALID_MAPPING_TABLE_ID;
      // The database goes first: if it refuses, the table stays in memory and goes on answering
      // lookups.
      if (!(*table)->deleteFromDatabase())
         return RCC_DB_FAILURE;
      // Audit and log read the table through the iterator, so both come before the erase that
      // destroys it.
      WriteAudit(audit, (*table)->toJson(), nullptr, L"Mapping table \"%ls\" [%u] deleted", (*table)->displayName(), id);
      wchar_t userName[64];
      ovlog_debug_tag(MTABLES_DEBUG_TAG, 4, L"Mapping table \"%ls\" [%u] deleted by user %ls", (*table)->displayName(), id,
                      ResolveUserId(audit.userId, userName, true));
      MappingTablesWriteLock lock;
      g_mappingTables.erase(table);
      ReindexMappingTables();
   }
   // Sent after the block, when both the writer lock and the change mutex are released, so the
   // notifier may itself read the registry.
   NotifyMappingTableChange(NOTIFY_MAPPING_TABLE_DELETED, id);
   return RCC_SUCCESS;
}
