// A table threshold's rows: itself in dct_thresholds, its conditions in
// dct_threshold_conditions (numbered by group and place), its instances in
// dct_threshold_instances.
#include "ovcore-datacoll-table-threshold.h"

#include <ovdb.h>

// The identifier is set in the initializer because both loads at the end bind it. The row's fields
// are read in the order of the select in DCTable::loadThresholdsFromDB: identifier, the two
// events, the two sample counts.
DCTableThreshold::DCTableThreshold(db_handle_t *hdb, db_result_t *result, int row) : m_id(DBGetFieldUInt32(result, row, 0))
{
   m_activationEvent = DBGetFieldUInt32(result, row, 1);
   m_deactivationEvent = DBGetFieldUInt32(result, row, 2);
   setSampleCounts(DBGetFieldInt32(result, row, 3), DBGetFieldInt32(result, row, 4));
   loadConditions(hdb);
   loadInstancesFromDB(hdb);
}

// A new group starts wherever the group number changes, so the numbers
// need not be dense.
void DCTableThreshold::loadConditions(db_handle_t *hdb)
{
   // Sorting by group_id first keeps each group's rows together; unsorted rows would split one
   // group into several.
   db_statement_t *statement = DBPrepare(
       hdb, L"SELECT group_id,column_name,check_operation,check_value FROM dct_threshold_conditions WHERE threshold_id=? ORDER BY group_id,sequence_number");
   if (statement == nullptr)
      return;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   db_result_t *result = DBSelectPrepared(statement);
   if (result != nullptr)
   {
      wchar_t column[64], value[256];
      for (int row = 0; row < DBGetNumRows(result); row++)
      {
         // The first row opens a group without looking at a row before it. Group numbers 0, 0, 3
         // give two groups, of two conditions and one; the next save numbers them 0 and 1.
         if ((row == 0) || (DBGetFieldInt32(result, row, 0) != DBGetFieldInt32(result, row - 1, 0)))
            m_groups.emplace_back();
         m_groups.back().addCondition(DCTableCondition(DBGetField(result, row, 1, column, 64), DBGetFieldInt32(result, row, 2),
                                                       DBGetField(result, row, 3, value, 256)));
      }
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
}

void DCTableThreshold::loadInstancesFromDB(db_handle_t *hdb)
{
   // The column positions must match what loadInstances reads, 1 to 6, as it also serves results
   // handed in by DCTable::reloadThresholdState.
   db_statement_t *statement = DBPrepare(hdb, L"SELECT threshold_id,instance,match_count,is_active,tt_row_number,clear_match_count,maint_copy "
                                              L"FROM dct_threshold_instances WHERE threshold_id=?");
   if (statement == nullptr)
      return;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   db_result_t *result = DBSelectPrepared(statement);
   if (result != nullptr)
   {
      // The select is limited to this threshold, so the range covers the whole result.
      loadInstances(result, 0, DBGetNumRows(result));
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
}

// Only inserts, so the old rows must be gone already; DCTable::saveThresholds deletes them before
// calling this.
bool DCTableThreshold::saveToDatabase(db_handle_t *hdb, uint32_t tableId, int sequence) const
{
   // A threshold made while the database refused its identifier.
   if (m_id == 0)
      return false;
   // The statement comes from the connection's cache, so it is not freed here, unlike those from
   // DBPrepare in the loads above.
   db_statement_t *statement = DBPrepareCached(hdb, L"INSERT INTO dct_thresholds (id,table_id,sequence_number,activation_event,"
                                                    L"deactivation_event,sample_count,deactivation_sample_count) VALUES (?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, tableId);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(sequence));
   DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_activationEvent);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_deactivationEvent);
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_sampleCount);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_deactivationSampleCount);
   bool success = DBExecute(statement);
   if (!m_groups.empty())
   {
      statement = DBPrepareCached(hdb, L"INSERT INTO dct_threshold_conditions (threshold_id,group_id,sequence_number,column_name,"
                                       L"check_operation,check_value) VALUES (?,?,?,?,?,?)");
      if (statement == nullptr)
         return false;
      // Bound once for all conditions; the loop rebinds only placeholders 2 to 6 before each
      // execution.
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
      for (size_t g = 0; g < m_groups.size(); g++)
      {
         const std::vector<DCTableCondition> &conditions = m_groups[g].getConditions();
         for (size_t c = 0; c < conditions.size(); c++)
         {
            // Group and place are both numbered from 0, and loadConditions sorts by these two
            // numbers.
            DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(g));
            DBBind(statement, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(c));
            DBBind(statement, 4, DB_SQLTYPE_VARCHAR, conditions[c].getColumn().cstr(), DB_BIND_STATIC);
            DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(conditions[c].getOperation()));
            DBBind(statement, 6, DB_SQLTYPE_VARCHAR, conditions[c].getValue(), DB_BIND_STATIC);
            // The insert stands before the flag, so one failed condition does not keep the rest
            // from being written, yet the failure is still reported.
            success = DBExecute(statement) && success;
         }
      }
   }
   // Here too the call comes first, so the instances are written even after an earlier insert has
   // failed.
   return saveInstances(hdb) && success;
}
