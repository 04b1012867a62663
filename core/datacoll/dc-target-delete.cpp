// Deleting a target's rows. Its collected data goes later, through the data
// writers: the statements that drop its tables or delete its rows in the
// shared tables wait behind the values already queued for it
// (QueueTargetDataRemoval). The storage-class tables of TimescaleDB are
// left to their own retention: nothing there is removed per target.
#include "ovcore-datacoll-target.h"
#include "target-optional-tables.h"

#include <ovcore-datacoll-storage.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-kernel-ids.h>
#include <ovdb.h>

#include <algorithm>
#include <vector>

// The ids one statement names at most: some databases take no more than
// 1000 terms in a list.
static const int ITEMS_PER_STATEMENT = 500;

static void AddDeletesByItem(std::vector<String> *statements, const wchar_t *table, const IntegerArray<uint32_t> &itemIds)
{
   for (int first = 0; first < itemIds.size(); first += ITEMS_PER_STATEMENT)
   {
      StringBuffer statement;
      statement.appendFormattedString(L"DELETE FROM %ls WHERE item_id IN (", table);
      int end = std::min(first + ITEMS_PER_STATEMENT, itemIds.size());
      for (int i = first; i < end; i++)
         statement.append((i > first) ? L"," : L"").append(itemIds.get(i));
      statement.append(L")");
      statements->push_back(String(statement.cstr()));
   }
}

// The shared tables know a row's item only. The owner deletes the item rows
// in the same transaction, long before the writer gets to these statements,
// so the items are named here: those the target has and those it deleted
// before whose values the cleanup has not removed yet.
std::vector<String> DataCollectionTarget::collectedDataRemoval() const
{
   std::vector<String> statements;
   switch (CurrentStorageLayout())
   {
      case StorageLayout::StorageClasses:
         return statements;
      case StorageLayout::PerObject:
         statements.push_back(String::format(L"DROP TABLE idata_%u", id));
         statements.push_back(String::format(L"DROP TABLE tdata_%u", id));
         break;
      case StorageLayout::SingleTable:
      {
         IntegerArray<uint32_t> itemIds, tableIds;
         itemsLock().readLock();
         for (const std::shared_ptr<DCObject> &item : items())
         {
            if (item->getType() == DCO_TYPE_ITEM)
               itemIds.add(item->getId());
            else if (item->getType() == DCO_TYPE_TABLE)
               tableIds.add(item->getId());
         }
         itemsLock().unlock();
         {
            LockGuard guard(m_mutex);
            itemIds.addAll(m_deletedItems);
            tableIds.addAll(m_deletedTables);
         }
         AddDeletesByItem(&statements, L"idata", itemIds);
         AddDeletesByItem(&statements, L"tdata", tableIds);
         break;
      }
   }
   LockGuard guard(m_mutex);
   for (const TargetOptionalTable &table : g_targetOptionalTables)
      if (m_runtimeFlags & table.runtimeFlag)
         statements.push_back(String::format(L"DROP TABLE %ls", String::format(table.nameFormat, id).cstr()));
   return statements;
}

bool DataCollectionTarget::deleteFromDatabase(db_handle_t *hdb)
{
   if (!deleteFromSubsystemTable(hdb, L"dct_node_map", L"DELETE FROM dct_node_map WHERE node_id=?") ||
       !deleteFromSubsystemTable(hdb, L"items",
                                 L"DELETE FROM dci_sample_attributes WHERE item_id IN (SELECT item_id FROM items WHERE node_id=?)"))
      return false;

   std::vector<String> removal = collectedDataRemoval();
   if (!removal.empty())
      QueueTargetDataRemoval(id, removal);

   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM dc_targets WHERE id=?") || !SaveFirstFreeDCIId(hdb) ||
       !ExecuteQueryOnObject(hdb, id, L"DELETE FROM dci_delete_list WHERE node_id=?"))
      return false;
   return DataCollectionOwner::deleteFromDatabase(hdb);
}
