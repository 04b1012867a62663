// An owner's items in the database: loaded with the owner at start-up,
// written with it while data collection changed, and removed with it. The
// rows of one item are the item's own business; this decides which items
// are read, with which statements, and removes the rows of a whole owner
// in batches rather than item by item.
#include "ovcore-datacoll-owner.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-status.h"

#include <ovdb.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

// The number of identifiers at which a batch is run, not a hard cap on one statement.
static constexpr int DELETE_BATCH_SIZE = 500;

// The order matters: thresholds are loaded by walking m_items, so the items must be in the list
// first. A failure in the common properties stops the load, whereas one in the thresholds is
// returned only after the items are in place and the status is set.
bool DataCollectionOwner::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   // Set before the first query, because none of the load helpers is given the owner's identifier
   // as an argument.
   id = objectId;
   if (!loadCommonProperties(hdb, preparedStatements, false))
      return false;
   loadACLFromDB(hdb, preparedStatements);
   loadItemsFromDB(hdb, preparedStatements);
   bool success = loadItemThresholds(hdb, preparedStatements);
   m_status = STATUS_NORMAL;
   return success;
}

void DataCollectionOwner::loadItemsFromDB(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   bool useStartupDelay = ConfigReadBoolean(L"DataCollection.StartupDelay", false);
   std::shared_ptr<DataCollectionOwner> owner = std::static_pointer_cast<DataCollectionOwner>(self());
   // DCItem's constructor receives this result and a row number, so a change to the column list
   // has to be matched there. The slot stands for this one statement text; another query needs its
   // own slot.
   db_result_t *result = selectCached(
       hdb, preparedStatements, LOAD_SLOT_DC_ITEMS,
       L"SELECT item_id,name,source,datatype,polling_interval,retention_time,status,delta_calculation,transformation,template_id,"
       L"description,instance,template_item_id,flags,resource_id,proxy_node,multiplier,units_name,perftab_settings,system_tag,snmp_port,"
       L"snmp_raw_value_type,instd_method,instd_data,instd_filter,samples,sample_save_interval,comments,guid,npe_name,"
       L"instance_retention_time,grace_period_start,related_object,polling_schedule_type,retention_type,polling_interval_src,"
       L"retention_time_src,snmp_version,state_flags,all_rearmed_event,transformed_datatype,user_tag,thresholds_disable_end_time,"
       L"snmp_context,anomaly_profile,anomaly_profile_timestamp,ai_hint,aggregation_disabled,hourly_retention,daily_retention,"
       L"aggregation_watermark,mapping_table_id,snmp_agent_name FROM items WHERE node_id=?");
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
         m_items.add(std::make_shared<DCItem>(hdb, preparedStatements, result, row, owner, useStartupDelay));
      DBFreeResult(result);
   }
   loadTablesFromDB(hdb, preparedStatements, owner, useStartupDelay);
   // The items went straight into m_items, so an index built earlier would not know them. Dropping
   // it after both kinds are loaded makes the next lookup build from the full list.
   m_itemIndex.invalidate();
   onDataCollectionLoad();
}

bool DataCollectionOwner::loadItemThresholds(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   bool success = true;
   // The call stands before "&& success" so that it runs for every item. If the second of three
   // items fails, the third still gets its thresholds and the result stays false.
   for (const std::shared_ptr<DCObject> &item : m_items)
      success = item->loadThresholdsFromDB(hdb, preparedStatements) && success;
   return success;
}

// Table items are added behind the single-value ones, so a search that takes the first match in
// the list meets the single-value items first.
void DataCollectionOwner::loadTablesFromDB(db_handle_t *hdb, db_statement_t **preparedStatements,
                                           const std::shared_ptr<DataCollectionOwner> &owner, bool useStartupDelay)
{
   db_result_t *result = selectCached(
       hdb, preparedStatements, LOAD_SLOT_DC_TABLES,
       L"SELECT item_id,template_id,template_item_id,name,description,flags,source,snmp_port,polling_interval,retention_time,status,"
       L"system_tag,resource_id,proxy_node,perftab_settings,transformation_script,comments,guid,instd_method,instd_data,instd_filter,"
       L"instance,instance_retention_time,grace_period_start,related_object,polling_schedule_type,retention_type,polling_interval_src,"
       L"retention_time_src,snmp_version,state_flags,user_tag,thresholds_disable_end_time,snmp_context,snmp_agent_name FROM dc_tables "
       L"WHERE node_id=?");
   if (result == nullptr)
      return;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
      m_items.add(std::make_shared<DCTable>(hdb, preparedStatements, result, row, owner, useStartupDelay));
   DBFreeResult(result);
}

// The items are touched only when CHANGE_DATA_COLLECTION is set. Rows of removed items are deleted
// first, then changed items are written in list order until one fails.
bool DataCollectionOwner::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_DATA_COLLECTION))
      return true;
   bool success = deleteRowsOfRemovedItems(hdb);
   std::vector<std::pair<std::shared_ptr<DCObject>, uint64_t>> written;
   m_itemsLock.readLock();
   for (int i = 0; success && i < m_items.size(); i++)
      success = saveItemRowsIfChanged(hdb, m_items.getShared(i), &written);
   m_itemsLock.unlock();
   // The digests are handed to the items only once the transaction is committed. Remembering them
   // at once would make items look saved after a rollback, and their rows would be skipped from
   // then on. The pairs hold shared pointers, so an item removed in the meantime still exists when
   // this runs.
   if (!written.empty())
      afterCommit(hdb,
                  [written = std::move(written)](NetObj &)
                  {
                     for (const auto &[item, digest] : written)
                        item->rememberCommittedRows(digest);
                  });
   return success;
}

// The digest is taken before the rows are bound: a change between the two
// leaves the remembered digest behind the rows, so the next save writes
// them again rather than never.
bool DataCollectionOwner::saveItemRowsIfChanged(db_handle_t *hdb, const std::shared_ptr<DCObject> &item,
                                                std::vector<std::pair<std::shared_ptr<DCObject>, uint64_t>> *written)
{
   // An item without a digest can't be compared, so it is written on every save and never added to
   // the list. With a digest, the rows are skipped if it equals the one remembered at the last
   // commit.
   std::optional<uint64_t> digest = item->storedRowsDigest();
   if (digest.has_value() && item->storedRowsCommittedAs(*digest))
      return true;
   if (!item->saveToDatabase(hdb))
      return false;
   if (digest.has_value())
      written->emplace_back(item, *digest);
   return true;
}

// A save rolled back deletes the rows again at the next one.
bool DataCollectionOwner::deleteRowsOfRemovedItems(db_handle_t *hdb)
{
   m_mutex.lock();
   // Copied so that the database calls below run without holding m_mutex.
   std::vector<std::shared_ptr<DCObject>> removed = m_removedItems;
   m_mutex.unlock();
   if (removed.empty())
      return true;
   for (const std::shared_ptr<DCObject> &item : removed)
   {
      // A failure returns before the commit action is registered, so every removed item stays
      // listed for the next save.
      if (!item->deleteRows(hdb))
         return false;
   }
   // The commit action holds the owner weakly: it does not prolong the owner's life and does
   // nothing if the owner is gone by then.
   std::weak_ptr<NetObj> owner = self();
   DBAfterCommit(hdb,
                 [owner, removed]
                 {
                    std::shared_ptr<NetObj> saved = owner.lock();
                    if (saved == nullptr)
                       return;
                    auto &forgetting = static_cast<DataCollectionOwner &>(*saved);
                    LockGuard guard(forgetting.m_mutex);
                    // Erases just the items whose rows this transaction deleted. If A and B were
                    // copied above and C was removed before the commit, C stays in the list for
                    // the next save.
                    std::erase_if(forgetting.m_removedItems, [&removed](const std::shared_ptr<DCObject> &item)
                                  { return std::find(removed.begin(), removed.end(), item) != removed.end(); });
                 });
   return true;
}

namespace
{
// Identifiers gathered for the statements that delete their rows, each
// statement its prefix completed by the comma-separated identifiers and a
// closing parenthesis; the statements run once the batch is full.
class DeleteBatch
{
 public:
   // Keeps the prefix pointers, not copies of the texts, so they must outlive the batch, as string
   // literals do.
   DeleteBatch(std::initializer_list<const wchar_t *> prefixes, int limit) : m_prefixes(prefixes), m_limit(limit) {}

   // The comma goes before each identifier but the first, so 5 and 7 give "5,7" and run() ends the
   // statement with "IN (5,7)". The limit is not enforced here; the caller has to test isFull().
   void add(uint32_t id)
   {
      if (!m_ids.isEmpty())
         m_ids.append(L',');
      m_ids.append(id);
      m_count++;
   }
   bool isFull() const { return m_count >= m_limit; }

   bool run(db_handle_t *hdb)
   {
      // Without this an empty batch would produce "IN ()", which SQL databases commonly reject.
      if (m_count == 0)
         return true;
      for (const wchar_t *prefix : m_prefixes)
      {
         StringBuffer query(prefix);
         query.append(m_ids);
         query.append(L')');
         if (!DBQuery(hdb, query))
            return false;
      }
      // Emptied only after every prefix has run with the same identifiers; a failed statement
      // leaves the batch as it was.
      m_ids.clear();
      m_count = 0;
      return true;
   }

 private:
   std::vector<const wchar_t *> m_prefixes;
   int m_limit;
   StringBuffer m_ids;
   int m_count = 0;
};
} // namespace

bool DataCollectionOwner::deleteFromDatabase(db_handle_t *hdb)
{
   // Removed items are no longer in m_items, so the loop below would not reach their rows; they
   // are deleted here first.
   if (!NetObj::deleteFromDatabase(hdb) || !deleteRowsOfRemovedItems(hdb))
      return false;
   // In the order the batches run: rows of single-value items, of table
   // items, of their thresholds, then of every item.
   DeleteBatch batches[] = {
       DeleteBatch({L"DELETE FROM thresholds WHERE item_id IN ("}, DELETE_BATCH_SIZE),
       DeleteBatch({L"DELETE FROM dc_table_columns WHERE table_id IN (", L"DELETE FROM dct_thresholds WHERE table_id IN ("}, DELETE_BATCH_SIZE),
       DeleteBatch({L"DELETE FROM dct_threshold_conditions WHERE threshold_id IN (",
                    L"DELETE FROM dct_threshold_instances WHERE threshold_id IN ("},
                   DELETE_BATCH_SIZE),
       DeleteBatch({L"DELETE FROM dci_schedules WHERE item_id IN (", L"DELETE FROM dci_access WHERE dci_id IN ("}, DELETE_BATCH_SIZE)};
   // These names depend on positions in the array above, so reordering the batches means changing
   // both.
   DeleteBatch &itemRows = batches[0], &tableRows = batches[1], &tableThresholdRows = batches[2], &commonRows = batches[3];
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if (item->getType() == DCO_TYPE_ITEM)
      {
         itemRows.add(item->getId());
         QueueRawDciDataDelete(item->getId());
      }
      else if (item->getType() == DCO_TYPE_TABLE)
      {
         tableRows.add(item->getId());
         IntegerArray<uint32_t> thresholdIds;
         // The condition and instance rows are keyed by threshold, not by item, so the identifiers
         // are taken from the loaded table item.
         static_cast<const DCTable &>(*item).getThresholdIdList(&thresholdIds);
         for (int i = 0; i < thresholdIds.size(); i++)
            tableThresholdRows.add(thresholdIds.get(i));
      }
      commonRows.add(item->getId());
      // Tested once per item, after all its identifiers are added, so a batch can exceed the
      // limit: 499 threshold identifiers plus a table with 10 thresholds make one statement of
      // 509.
      for (DeleteBatch &batch : batches)
         if (batch.isFull() && !batch.run(hdb))
            return false;
   }
   // Runs what is left below the limit. With 1200 single-value items, the first batch ran at 500
   // and 1000, and the last 200 go here.
   for (DeleteBatch &batch : batches)
      if (!batch.run(hdb))
         return false;
   // The rows of the owner's own items go last. Items of other owners that were linked to this one
   // as their template keep their rows and only lose the link.
   return ExecuteQueryOnObject(hdb, id, L"DELETE FROM items WHERE node_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"UPDATE items SET template_id=0,template_item_id=0 WHERE template_id=?") &&
          deleteFromSubsystemTable(hdb, L"dc_tables", L"DELETE FROM dc_tables WHERE node_id=?") &&
          deleteFromSubsystemTable(hdb, L"dc_tables", L"UPDATE dc_tables SET template_id=0,template_item_id=0 WHERE template_id=?");
}
