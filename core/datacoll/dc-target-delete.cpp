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

#include <vector>

// The single tables keep the owning target in node_id, so its rows are
// found without the item rows: the owner deletes those in the same
// transaction, long before the writer gets to these statements.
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
         statements.push_back(String::format(L"DELETE FROM idata WHERE node_id=%u", id));
         statements.push_back(String::format(L"DELETE FROM tdata WHERE node_id=%u", id));
         break;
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
