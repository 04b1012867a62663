// An owner's items in the database: loaded with the owner at start-up,
// written with it while data collection changed, and removed with it. The
// rows of one item are the item's own business; this decides which items
// are read, with which statements, and removes the rows of a whole owner
// in batches rather than item by item.
#include "ovcore-datacoll-owner.h"

#include "ovcore-configvars.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-object-load-slots.h"
#include "ovcore-object-status.h"

#include <ovdb.h>

static constexpr int DELETE_BATCH_SIZE = 500;

// Statements that delete the rows of a batch of items, each completed by
// the comma-separated identifiers and a closing parenthesis.
static const wchar_t *const s_itemSideTablePrefixes[] = {L"DELETE FROM dci_schedules WHERE item_id IN (",
                                                         L"DELETE FROM dci_access WHERE dci_id IN (",
                                                         L"DELETE FROM thresholds WHERE item_id IN (", nullptr};

bool DataCollectionOwner::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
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
   onDataCollectionLoad();
}

bool DataCollectionOwner::loadItemThresholds(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   bool success = true;
   for (const std::shared_ptr<DCObject> &item : m_items)
      success = item->loadThresholdsFromDB(hdb, preparedStatements) && success;
   return success;
}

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

bool DataCollectionOwner::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_DATA_COLLECTION))
      return true;
   bool success = true;
   m_itemsLock.readLock();
   for (int i = 0; success && i < m_items.size(); i++)
      success = m_items.get(i)->saveToDatabase(hdb);
   m_itemsLock.unlock();
   return success;
}

static bool DeleteItemBatch(db_handle_t *hdb, const wchar_t *const *prefixes, StringBuffer *ids)
{
   if (ids->isEmpty())
      return true;
   for (const wchar_t *const *prefix = prefixes; *prefix != nullptr; prefix++)
   {
      StringBuffer query(*prefix);
      query.append(*ids);
      query.append(L')');
      if (!DBQuery(hdb, query))
         return false;
   }
   ids->clear();
   return true;
}

bool DataCollectionOwner::deleteFromDatabase(db_handle_t *hdb)
{
   if (!NetObj::deleteFromDatabase(hdb))
      return false;
   StringBuffer ids;
   int batchCount = 0;
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if (!ids.isEmpty())
         ids.append(L',');
      ids.append(item->getId());
      if (item->getType() == DCO_TYPE_ITEM)
         QueueRawDciDataDelete(item->getId());
      if ((++batchCount == DELETE_BATCH_SIZE) && !DeleteItemBatch(hdb, s_itemSideTablePrefixes, &ids))
         return false;
      batchCount %= DELETE_BATCH_SIZE;
   }
   return DeleteItemBatch(hdb, s_itemSideTablePrefixes, &ids) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM items WHERE node_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"UPDATE items SET template_id=0,template_item_id=0 WHERE template_id=?") &&
          deleteFromSubsystemTable(hdb, L"dc_tables", L"DELETE FROM dc_tables WHERE node_id=?") &&
          deleteFromSubsystemTable(hdb, L"dc_tables", L"UPDATE dc_tables SET template_id=0,template_item_id=0 WHERE template_id=?");
}
