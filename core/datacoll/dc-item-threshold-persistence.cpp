// The rows of a single-value item's thresholds: loaded with the item,
// saved in list order with the item, and the run-time state reloaded when
// this server takes over as the active one.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-threshold.h"
#include "ovcore-objects-load-slots.h"

#include <ovarray.h>
#include <ovdb.h>

#include <set>

bool DCItem::loadThresholdsFromDB(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   db_statement_t *&statement = preparedStatements[LOAD_SLOT_DCI_THRESHOLDS];
   if (statement == nullptr)
      statement = DBPrepare(hdb, THRESHOLD_LOAD_QUERY, true);
   if (statement == nullptr)
      return false;
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   db_result_t *result = DBSelectPrepared(statement);
   if (result == nullptr)
      return false;
   m_thresholds.reset();
   int count = DBGetNumRows(result);
   if (count > 0)
   {
      m_thresholds = std::make_unique<ObjectArray<Threshold>>(count, 8, Ownership::True);
      for (int i = 0; i < count; i++)
         m_thresholds->add(new Threshold(result, i, this));
   }
   DBFreeResult(result);
   // The cache is sized when the target loads it at start-up: sizing it now,
   // without history, would fill it with placeholders and skip that load.
   return true;
}

bool DCItem::saveThresholdsToDB(db_handle_t *hdb)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   std::set<uint32_t> listed;
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
   {
      if (!m_thresholds->get(i)->saveToDB(hdb, static_cast<uint32_t>(i)))
         return false;
      listed.insert(m_thresholds->get(i)->getId());
   }

   db_result_t *result = SelectOnObject(hdb, m_id, L"SELECT threshold_id FROM thresholds WHERE item_id=?");
   if (result == nullptr)
      return false;
   std::vector<uint32_t> gone;
   for (int i = 0; i < DBGetNumRows(result); i++)
   {
      uint32_t id = DBGetFieldUInt32(result, i, 0);
      if (listed.count(id) == 0)
         gone.push_back(id);
   }
   DBFreeResult(result);

   for (uint32_t id : gone)
   {
      if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM thresholds WHERE threshold_id=?"))
         return false;
   }
   return true;
}

bool DCItem::deleteThresholdsFromDB(db_handle_t *hdb)
{
   return ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM thresholds WHERE item_id=?");
}

void DCItem::reloadThresholdState(db_result_t *result, const std::map<uint32_t, int> &rowByThresholdId)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
   {
      auto row = rowByThresholdId.find(m_thresholds->get(i)->getId());
      if (row != rowByThresholdId.end())
         m_thresholds->get(i)->loadRuntimeState(result, row->second);
   }
}
