// The collected values of a target that have served their time: those past
// their item's retention, those of deleted items (remembered in
// dci_delete_list until a pass removes them) and the old-layout tables. A
// pass builds at most one statement a kind of item, with as few conditions
// as the retentions allow, and forgets a deleted item only once its rows
// are gone.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-objects-changes.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtime.h>

#include <algorithm>
#include <map>
#include <vector>

static const wchar_t HOUSEKEEPER_TAG[] = L"housekeeper";

// The warning is written once the target's mutex is released.
void DataCollectionTarget::addToDeleteList(IntegerArray<uint32_t> *list, uint32_t dciId, const wchar_t *kind)
{
   {
      LockGuard guard(m_mutex);
      if (!list->contains(dciId))
      {
         list->add(dciId);
         m_deleteListChanges++;
         return;
      }
   }
   ovlog_write_tag(
       OVLOG_WARNING, L"obj.dc",
       L"Internal structure inconsistency - attempt to add %lsDCI [%u] to delete list for object %ls [%u] but it is already added", kind,
       dciId, name, id);
}

void DataCollectionTarget::scheduleItemDataCleanup(uint32_t dciId)
{
   addToDeleteList(&m_deletedItems, dciId, L"");
}

void DataCollectionTarget::scheduleTableDataCleanup(uint32_t dciId)
{
   addToDeleteList(&m_deletedTables, dciId, L"table ");
}

namespace
{
// The stored items of one kind with their retention in days.
using RetainedItems = std::vector<std::pair<uint32_t, int32_t>>;

// A DELETE of one kind's rows ("idata" or "tdata"), its conditions joined
// by " OR ".
class CleanupStatement
{
 public:
   // owners: the table of the kind's items ("items" or "dc_tables").
   CleanupStatement(const wchar_t *kind, const wchar_t *owners, uint32_t targetId, int64_t nowMs)
       : m_kind(kind), m_nowMs(nowMs), m_sharedTable(CurrentStorageLayout() == StorageLayout::SingleTable)
   {
      if (m_sharedTable)
      {
         m_text.appendFormattedString(L"DELETE FROM %ls WHERE ", kind);
         m_targetsItems = String::format(L"item_id IN (SELECT item_id FROM %ls WHERE node_id=%u)", owners, targetId);
      }
      else
      {
         m_text.appendFormattedString(L"DELETE FROM %ls_%u WHERE ", kind, targetId);
      }
   }

   // The shared table holds every target's rows: a cutoff of the whole
   // target is held to its items there. The other terms name their items.
   void addExpiry(int32_t days)
   {
      String expiry = String::format(L"%ls_timestamp<%lld", m_kind, cutoff(days));
      add(m_sharedTable ? String::format(L"(%ls AND %ls)", expiry.cstr(), m_targetsItems.cstr()) : expiry);
   }
   void addExpiry(int32_t days, const wchar_t *itemIds)
   {
      add(String::format(L"(%ls_timestamp<%lld AND item_id IN (%ls))", m_kind, cutoff(days), itemIds));
   }
   void addExpiry(int32_t days, uint32_t itemId) { add(String::format(L"(item_id=%u AND %ls_timestamp<%lld)", itemId, m_kind, cutoff(days))); }
   void addDeleted(uint32_t itemId) { add(String::format(L"item_id=%u", itemId)); }

   bool isEmpty() const { return m_conditions == 0; }
   String text() const { return String(m_text.cstr()); }

 private:
   long long cutoff(int32_t days) const { return static_cast<long long>(m_nowMs - static_cast<int64_t>(days) * 86400000); }
   void add(const String &condition)
   {
      if (m_conditions++ > 0)
         m_text.append(L" OR ");
      m_text.append(condition);
   }

   const wchar_t *m_kind;
   int64_t m_nowMs;
   bool m_sharedTable;
   String m_targetsItems;
   StringBuffer m_text;
   int m_conditions = 0;
};

bool SameRetention(const RetainedItems &items)
{
   for (const auto &item : items)
      if (item.second != items.front().second)
         return false;
   return true;
}

// Where the database takes long lists, one term a retention; elsewhere one
// an item.
void AddExpiryConditions(CleanupStatement *statement, const RetainedItems &items)
{
   if (items.empty())
      return;
   if (SameRetention(items))
   {
      statement->addExpiry(items.front().second);
   }
   else if (g_dbSyntax == DB_SYNTAX_MYSQL || g_dbSyntax == DB_SYNTAX_PGSQL || g_dbSyntax == DB_SYNTAX_SQLITE)
   {
      std::map<int32_t, StringBuffer> groups;
      for (const auto &[itemId, days] : items)
      {
         StringBuffer &ids = groups[days];
         if (!ids.isEmpty())
            ids.append(L",");
         ids.append(itemId);
      }
      for (const auto &[days, ids] : groups)
         statement->addExpiry(days, ids.cstr());
   }
   else
   {
      for (const auto &[itemId, days] : items)
         statement->addExpiry(days, itemId);
   }
}

} // namespace

// Items that keep no values are left out; the rest by kind.
void DataCollectionTarget::collectRetentions(std::vector<std::pair<uint32_t, int32_t>> *items,
                                             std::vector<std::pair<uint32_t, int32_t>> *tables) const
{
   struct Kinds
   {
      RetainedItems *items, *tables;
   } kinds{items, tables};
   enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          if (item->getRetentionType() == DCI_RETENTION_NONE)
             return true;
          auto kinds = static_cast<Kinds *>(context);
          RetainedItems *list = (item->getType() == DCO_TYPE_TABLE) ? kinds->tables : kinds->items;
          list->emplace_back(item->getId(), item->getEffectiveRetentionTime());
          return true;
       },
       &kinds);
}

// The deleted items go from the list once their rows are gone: a failed
// delete leaves them for the next pass.
void DataCollectionTarget::forgetDeletedItems(IntegerArray<uint32_t> *list, const IntegerArray<uint32_t> &deleted)
{
   if (deleted.isEmpty())
      return;
   {
      LockGuard guard(m_mutex);
      for (uint32_t itemId : deleted)
      {
         int index = list->indexOf(itemId);
         if (index >= 0)
            list->remove(index);
      }
      m_deleteListChanges++;
   }
   setModified(CHANGE_DATA_COLLECTION);
}

bool DataCollectionTarget::runCleanupStatement(db_handle_t *hdb, const String &statement, bool interlock)
{
   if (interlock)
      LockDBWriterForHousekeeper();
   ovlog_debug_tag(HOUSEKEEPER_TAG, 6, L"DataCollectionTarget::cleanDCIData(%ls [%u]): running query \"%ls\"", name, id, statement.cstr());
   bool success = DBQuery(hdb, statement.cstr());
   if (interlock)
      UnlockDBWriterForHousekeeper();
   return success;
}

void DataCollectionTarget::cleanDCIData(db_handle_t *hdb, const std::function<bool()> &throttle)
{
   int64_t nowMs = GetCurrentTimeMs();
   CleanupStatement itemStatement(L"idata", L"items", id, nowMs), tableStatement(L"tdata", L"dc_tables", id, nowMs);
   RetainedItems items, tables;
   collectRetentions(&items, &tables);
   AddExpiryConditions(&itemStatement, items);
   AddExpiryConditions(&tableStatement, tables);

   IntegerArray<uint32_t> deletedItems, deletedTables;
   {
      LockGuard guard(m_mutex);
      deletedItems = m_deletedItems;
      deletedTables = m_deletedTables;
   }
   for (uint32_t itemId : deletedItems)
      itemStatement.addDeleted(itemId);
   for (uint32_t itemId : deletedTables)
      tableStatement.addDeleted(itemId);

   if (!itemStatement.isEmpty())
   {
      if (runCleanupStatement(hdb, itemStatement.text(), true))
         forgetDeletedItems(&m_deletedItems, deletedItems);
      if (!throttle())
         return;
   }
   if (!tableStatement.isEmpty() && runCleanupStatement(hdb, tableStatement.text(), false))
      forgetDeletedItems(&m_deletedTables, deletedTables);

   if (hasV5DataTable())
      expireV5Data(hdb, false, items);
   if (hasV5TableDataTable())
      expireV5Data(hdb, true, tables);
}

// The longest retention of the kind decides, the server's default standing
// in for items that keep no values of their own.
static int32_t LongestRetention(const RetainedItems &retained, bool hasUnretained)
{
   int32_t longest = hasUnretained ? static_cast<int32_t>(DCObject::m_defaultRetentionTime) : 0;
   for (const auto &item : retained)
      longest = std::max(longest, item.second);
   return longest;
}

void DataCollectionTarget::expireV5Data(db_handle_t *hdb, bool tableData, const std::vector<std::pair<uint32_t, int32_t>> &retained)
{
   const wchar_t *prefix = tableData ? L"tdata" : L"idata";
   wchar_t query[128];
   swprintf(query, 128, L"SELECT max(%ls_timestamp) FROM %ls_v5_%u", prefix, prefix, id);
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return;
   int64_t newest = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : 0;
   DBFreeResult(result);

   int32_t days = LongestRetention(retained, hasItemsWithoutRetention(tableData));
   int64_t cutoff = static_cast<int64_t>(time(nullptr)) - static_cast<int64_t>(days) * 86400;
   if (newest == 0)
   {
      deleteV5DataTable(hdb, tableData, L"table already empty");
   }
   else if (days > 0 && newest < cutoff)
   {
      deleteV5DataTable(hdb, tableData, L"all data past retention");
   }
   else if (days > 0)
   {
      swprintf(query, 128, L"DELETE FROM %ls_v5_%u WHERE %ls_timestamp<%lld", prefix, id, prefix, static_cast<long long>(cutoff));
      DBQuery(hdb, query);
   }
}

bool DataCollectionTarget::hasItemsWithoutRetention(bool tableData) const
{
   int wanted = tableData ? DCO_TYPE_TABLE : DCO_TYPE_ITEM;
   return getDCObjectByFilter(
              [wanted](DCObject *item) { return item->getType() == wanted && item->getRetentionType() == DCI_RETENTION_NONE; }, 0) != nullptr;
}

void DataCollectionTarget::calculateDciCutoffTimes(time_t *itemCutoffs, time_t *tableCutoffs) const
{
   struct Cutoffs
   {
      time_t now, *items, *tables;
   } cutoffs{time(nullptr), itemCutoffs, tableCutoffs};
   enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          int storageClass = static_cast<int>(item->getStorageClass());
          if (item->getRetentionType() != DCI_RETENTION_CUSTOM || storageClass == 0)
             return true;
          auto cutoffs = static_cast<Cutoffs *>(context);
          time_t cut = cutoffs->now - static_cast<time_t>(std::max(1, item->getRetentionTime())) * 86400;
          time_t *entry = ((item->getType() == DCO_TYPE_TABLE) ? cutoffs->tables : cutoffs->items) + storageClass - 1;
          if (*entry == 0 || *entry > cut)
             *entry = cut;
          return true;
       },
       &cutoffs);
}

// The lists are rewritten only when they changed since the rows the last
// committed save wrote; the change count is taken with the lists, so a
// change after the copy leaves the remembered count behind and the next
// save writes them again, as does a save rolled back.
bool DataCollectionTarget::saveDCIListForCleanup(db_handle_t *hdb)
{
   IntegerArray<uint32_t> items, tables;
   uint64_t changes;
   {
      LockGuard guard(m_mutex);
      changes = m_deleteListChanges;
      if (m_committedDeleteListChanges == changes)
         return true;
      items = m_deletedItems;
      tables = m_deletedTables;
   }
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM dci_delete_list WHERE node_id=?"))
      return false;
   int itemCount = items.size();
   bool written = insertRows(hdb, L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (?,?,?)", itemCount + tables.size(),
                             [&](db_statement_t *statement, int row)
                             {
                                bool isItem = row < itemCount;
                                DBBind(statement, 2, DB_SQLTYPE_INTEGER, isItem ? items.get(row) : tables.get(row - itemCount));
                                DBBind(statement, 3, DB_SQLTYPE_VARCHAR, isItem ? L"i" : L"t", DB_BIND_STATIC);
                             });
   if (written)
      rememberAfterCommit(hdb, &DataCollectionTarget::m_committedDeleteListChanges, changes);
   return written;
}

// Lists read whole are the stored rows; after a failed read the next save
// writes what the target holds.
void DataCollectionTarget::loadDCIListForCleanup(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   bool loaded =
       loadCachedRows(hdb, preparedStatements, LOAD_SLOT_DCI_DELETE_LIST, L"SELECT dci_id,type FROM dci_delete_list WHERE node_id=?",
                      [this](db_result_t *result, int row)
                      {
                         wchar_t type[2];
                         DBGetField(result, row, 1, type, 2);
                         (type[0] == L't' ? m_deletedTables : m_deletedItems).add(DBGetFieldUInt32(result, row, 0));
                      });
   LockGuard guard(m_mutex);
   m_deleteListChanges++;
   if (loaded)
      m_committedDeleteListChanges = m_deleteListChanges;
}

bool DataCollectionTarget::deleteV5DataTable(db_handle_t *hdb, bool tableData, const wchar_t *reason)
{
   const wchar_t *prefix = tableData ? L"tdata" : L"idata";
   wchar_t query[64];
   swprintf(query, 64, L"DROP TABLE %ls_v5_%u", prefix, id);
   if (!DBQuery(hdb, query))
      return false;
   {
      LockGuard guard(m_mutex);
      m_runtimeFlags &= ~(tableData ? ODF_HAS_TDATA_V5_TABLE : ODF_HAS_IDATA_V5_TABLE);
   }
   ovlog_debug_tag(L"dc.v5migrate", 4, L"DataCollectionTarget::deleteV5DataTable(%ls [%u]): dropped v5 data table %ls_v5_%u (%ls)", name, id,
                   prefix, id, reason);
   return true;
}
