// A table item's rows: the item in dc_tables, its columns in
// dc_table_columns and its thresholds with their conditions and instance
// states in dct_thresholds, dct_threshold_conditions and
// dct_threshold_instances. Built from the owner's load, written on the
// owner's save, deleted through the background writers; its collected
// values are left to its target's cleanup.
#include "ovcore-datacoll-table.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-load-slots.h"
#include "row-binder.h"
#include "stored-columns.h"

#include <ovdb.h>


namespace
{
// The columns written, in binding order; the key item_id follows them.
const std::vector<const wchar_t *> s_tableColumns = StoredColumnsThen(L"transformation_script", {});

// The list passed to DBPrepareMerge carries no length and ends in a null entry, which is not a
// column, hence the minus one. A list of 36 entries would give 35 columns, with the key bound at
// position 36.
const int TABLE_COLUMN_COUNT = static_cast<int>(s_tableColumns.size()) - 1;

// Reads one row of the column select in the constructor below, by position: 0 name, 1 flags, 2
// SNMP OID, 3 display name. Changing the order in that select means changing the indexes here.
DCTableColumn ColumnFromRow(db_result_t *result, int row)
{
   wchar_t name[64], oid[1024];
   DBGetField(result, row, 0, name, 64);
   DBGetField(result, row, 2, oid, 1024);
   // Blanks around the stored OID text are cut before the column gets it; an empty text stays
   // empty, and saveColumns writes an empty OID back as NULL.
   String trimmed = String(oid).trimmed();
   String displayName = DBGetFieldAsString(result, row, 3);
   return DCTableColumn(name, static_cast<uint16_t>(DBGetFieldUInt32(result, row, 1)), trimmed.cstr(), displayName.cstr());
}
} // namespace

// Builds the item from its row in the owner's select, then from its child tables. The thresholds
// are not read here; they come through loadThresholdsFromDB.
DCTable::DCTable(db_handle_t *hdb, db_statement_t **statements, db_result_t *result, int row, const std::shared_ptr<DataCollectionOwner> &owner,
                 bool useStartupDelay)
    : DCObject(owner)
{
   // Has to come first: selectForItem is passed no identifier, so the item must already know its
   // own when the child rows are selected.
   readTableRow(result, row);
   if (useStartupDelay)
      delayFirstPoll();
   // The order by sequence_number restores the order in which saveColumns numbered the columns, so
   // positions in m_columns survive a save and a load.
   db_result_t *columns = selectForItem(hdb, statements, LOAD_SLOT_DC_TABLE_COLUMNS,
                                        L"SELECT column_name,flags,snmp_oid,display_name FROM dc_table_columns WHERE table_id=? ORDER BY sequence_number");
   // A failed select leaves the item without columns, and loading goes on with the access list and
   // the schedules.
   if (columns != nullptr)
   {
      for (int i = 0; i < DBGetNumRows(columns); i++)
         m_columns.push_back(ColumnFromRow(columns, i));
      DBFreeResult(columns);
   }
   loadAccessList(hdb, statements);
   loadCustomSchedules(hdb, statements);
   updateTimeIntervalsInternal();
}

// The table items select has the common columns alone, in the order of
// StoredColumns.
void DCTable::readTableRow(db_result_t *result, int row)
{
   // The list gives the result position of each common column; as the select has them in the same
   // order it simply counts from 0 to 34, which makes 35 columns.
   readStoredColumns(result, row, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                   18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34});
}

// The caller holds m_mutex; the texts are copied as they are bound.
void DCTable::bindTableColumns(db_statement_t *statement) const
{
   RowBinder row(statement);
   bindStoredColumns(row, getEffectivePollingInterval(), getEffectiveRetentionTime());
   // The key's placeholder comes after those of all the columns, so its position follows from the
   // size of s_tableColumns and moves by itself when a column is added there.
   DBBind(statement, TABLE_COLUMN_COUNT + 1, DB_SQLTYPE_INTEGER, m_id);
}

// The caller holds m_mutex. No columns: the delete alone.
bool DCTable::saveColumns(db_handle_t *hdb) const
{
   // The stored set is replaced as a whole, so columns dropped from the item vanish from the table
   // too. If the delete fails nothing is inserted, as the new rows would land beside the old ones.
   if (!ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM dc_table_columns WHERE table_id=?"))
      return false;
   // The callback fills placeholders 2 to 6 for row i; the first, table_id, is left to
   // InsertRowsOf, which gets m_id for it.
   return InsertRowsOf(hdb, L"INSERT INTO dc_table_columns (table_id,sequence_number,column_name,snmp_oid,flags,display_name) VALUES (?,?,?,?,?,?)",
                       m_id, static_cast<int>(m_columns.size()),
                       [this](db_statement_t *statement, int i)
                       {
                          const DCTableColumn &column = m_columns[i];
                          // Columns are numbered from 1: the one at index 0 is stored as 1, the
                          // one at index 2 as 3. Only the order matters on load.
                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i + 1));
                          DBBind(statement, 3, DB_SQLTYPE_VARCHAR, column.getName(), DB_BIND_STATIC);
                          // The OID text is a temporary that dies with the statement, so it is
                          // bound as transient to be copied. The names are bound as static because
                          // they stay in m_columns while the mutex is held.
                          if (column.getSnmpOid().length() > 0)
                             DBBind(statement, 4, DB_SQLTYPE_VARCHAR, column.getSnmpOid().toString(), DB_BIND_TRANSIENT);
                          else
                             DBBind(statement, 4, DB_SQLTYPE_VARCHAR, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
                          DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(column.getFlags()));
                          DBBind(statement, 6, DB_SQLTYPE_VARCHAR, column.getDisplayName(), DB_BIND_STATIC);
                       });
}

bool DCTable::saveToDatabase(db_handle_t *hdb)
{
   DBStatementOwner statement = DBPrepareMerge(hdb, L"dc_tables", L"item_id", m_id, s_tableColumns.data());
   if (statement == nullptr)
      return false;
   // Held over the item row, the columns and the thresholds, so that all of them are written from
   // one state of the definition. It is released before the base class saves its part.
   m_mutex.lock();
   bindTableColumns(statement.get());
   // The columns are replaced only once the item's own row has been written.
   bool success = DBExecute(statement.get()) && saveColumns(hdb);
   saveThresholds(hdb);
   m_mutex.unlock();
   return success && DCObject::saveToDatabase(hdb);
}

// Replaces all threshold rows of the item. Conditions and instances go first, because their
// deletes find the threshold identifiers through dct_thresholds and would match nothing once those
// rows were gone.
bool DCTable::saveThresholds(db_handle_t *hdb) const
{
   if (!ExecuteQueryOnObject(hdb, m_id,
                             L"DELETE FROM dct_threshold_conditions WHERE threshold_id IN (SELECT id FROM dct_thresholds WHERE table_id=?)") ||
       !ExecuteQueryOnObject(hdb, m_id,
                             L"DELETE FROM dct_threshold_instances WHERE threshold_id IN (SELECT id FROM dct_thresholds WHERE table_id=?)"))
      return false;
   // The subselects above see only thresholds already stored for this table. One held in memory
   // alone may still have instance rows, since saveInstanceState writes them without looking for a
   // threshold row, so each is also cleared by its own identifier.
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
   {
      ExecuteQueryOnObject(hdb, threshold->getId(), L"DELETE FROM dct_threshold_conditions WHERE threshold_id=?");
      ExecuteQueryOnObject(hdb, threshold->getId(), L"DELETE FROM dct_threshold_instances WHERE threshold_id=?");
   }
   ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM dct_thresholds WHERE table_id=?");
   // The index becomes the sequence number, which loadThresholdsFromDB sorts by. The order carries
   // meaning: checkThresholds can stop at the first threshold that holds for a row.
   for (size_t i = 0; i < m_thresholds.size(); i++)
      m_thresholds[i]->saveToDatabase(hdb, m_id, static_cast<int>(i));
   return true;
}

// Appends to m_thresholds without clearing it, so it is meant for an item whose thresholds have
// not been loaded yet. The second parameter is not used; the statement is prepared and freed here.
bool DCTable::loadThresholdsFromDB(db_handle_t *hdb, db_statement_t **)
{
   db_statement_t *statement = DBPrepare(hdb, L"SELECT id,activation_event,deactivation_event,sample_count,deactivation_sample_count "
                                              L"FROM dct_thresholds WHERE table_id=? ORDER BY sequence_number");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   db_result_t *result = DBSelectPrepared(statement);
   if (result != nullptr)
   {
      // The threshold constructor runs its own selects for conditions and instances, so the item
      // stays locked over those queries as well.
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      for (int row = 0; row < DBGetNumRows(result); row++)
         m_thresholds.push_back(std::make_unique<DCTableThreshold>(hdb, result, row));
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
   return true;
}

bool DCTable::deleteRows(db_handle_t *hdb) const
{
   // The order matters: dct_thresholds comes last because the two deletes before it look up their
   // threshold identifiers there.
   static const wchar_t *const statements[] = {
       L"DELETE FROM dc_tables WHERE item_id=?", L"DELETE FROM dc_table_columns WHERE table_id=?",
       L"DELETE FROM dct_threshold_conditions WHERE threshold_id IN (SELECT id FROM dct_thresholds WHERE table_id=?)",
       L"DELETE FROM dct_threshold_instances WHERE threshold_id IN (SELECT id FROM dct_thresholds WHERE table_id=?)",
       L"DELETE FROM dct_thresholds WHERE table_id=?"};
   if (!DCObject::deleteRows(hdb))
      return false;
   for (const wchar_t *statement : statements)
   {
      // Stopping at the first failure keeps the dct_thresholds rows when a delete before them
      // fails, so a later attempt can still find the conditions and instances.
      if (!ExecuteQueryOnObject(hdb, m_id, statement))
         return false;
   }
   return true;
}

void DCTable::deleteFromDatabase()
{
   DCObject::deleteFromDatabase();
   // TimescaleDB drops collected data by age alone.
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   // The owner is held weakly and may be gone by now, in which case no cleanup is scheduled. The
   // check for a data collection target is also what makes the cast valid.
   if ((owner != nullptr) && owner->isDataCollectionTarget() && (g_dbSyntax != DB_SYNTAX_TSDB))
      static_cast<DataCollectionTarget *>(owner.get())->scheduleTableDataCleanup(m_id);
}
