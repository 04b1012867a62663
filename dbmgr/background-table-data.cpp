// Background procedure that turns the old cell-per-row storage of table DCI
// samples (tdata_temp_N, tdata_records_N, tdata_rows_N) into one packed XML
// table per sample in tdata_N. Records are read over a second connection
// while the main one writes, 100 records per transaction.
#include "dbmgr.h"
#include "background-procedures.h"
#include <ovdbmgr.h>
#include <ovtable.h>
#include <ovterminal.h>

namespace
{
const wchar_t *const s_tableDataOwners[] = {L"nodes", L"clusters", L"mobile_devices", L"access_points", L"chassis"};

// Unknown or unreadable counts give a large one, so progress stays below 100 %.
int RecordCount(uint32_t id)
{
   db_result_t *result = SQLSelect(String::format(L"SELECT count(*) FROM tdata_temp_%u", id));
   int count = (result != nullptr && DBGetNumRows(result) > 0) ? DBGetFieldInt32(result, 0, 0) : 0;
   if (result != nullptr)
      DBFreeResult(result);
   return (count > 0) ? count : 134217727;
}

// The sample as a table, or false when it has no cells.
bool BuildSampleTable(uint32_t id, uint32_t item, uint64_t record, Table *table)
{
   db_result_t *cells = SQLSelect(String::format(
       L"SELECT r.row_id,w.column_id,n.column_name,c.flags,c.display_name,w.value FROM tdata_records_%u r INNER JOIN tdata_rows_%u w ON "
       L"w.row_id "
       L"= r.row_id INNER JOIN dct_column_names n ON n.column_id=w.column_id LEFT OUTER JOIN dc_table_columns c ON c.table_id=%u AND "
       L"c.column_name=n.column_name WHERE r.record_id=%llu ORDER BY r.row_id",
       id, id, item, static_cast<unsigned long long>(record)));
   if (cells == nullptr)
      return false;
   int count = DBGetNumRows(cells);
   int64_t currentRow = -1;
   for (int i = 0; i < count; i++)
   {
      wchar_t name[64], displayName[256], value[256];
      DBGetField(cells, i, 2, name, 64);
      int column = table->getColumnIndex(name);
      if (column < 0)
      {
         uint32_t flags = DBGetFieldUInt32(cells, i, 3);
         DBGetField(cells, i, 4, displayName, 256);
         column = table->addColumn(name, static_cast<int32_t>(flags & 0x0F), displayName, (flags & 0x100) != 0);
      }
      int64_t rowId = DBGetFieldInt64(cells, i, 0);
      if (rowId != currentRow)
      {
         table->addRow();
         currentRow = rowId;
      }
      table->set(column, DBGetField(cells, i, 5, value, 256));
   }
   DBFreeResult(cells);
   return count > 0;
}

void ShowProgress(int done, int total)
{
   WriteToTerminalEx(L"\b\b\b\b%3d%%", std::min(100, static_cast<int>(static_cast<int64_t>(done) * 100 / total)));
}

bool ConvertRecords(uint32_t id, db_unbuffered_result_t *records, db_statement_t *insert, int total, int *skipped)
{
   int done = 0;
   while (DBFetch(records))
   {
      uint32_t item = DBGetFieldUInt32(records, 0);
      int64_t timestamp = DBGetFieldInt64(records, 1);
      uint64_t record = DBGetFieldUInt64(records, 2);
      Table table;
      if (BuildSampleTable(id, item, record, &table))
      {
         DBBind(insert, 1, DB_SQLTYPE_INTEGER, item);
         DBBind(insert, 2, DB_SQLTYPE_BIGINT, timestamp);
         DBBind(insert, 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, table.toPackedXML(), DB_BIND_DYNAMIC);
         if (!SQLExecute(insert))
            return false;
      }
      else
      {
         (*skipped)++;
      }
      if (++done % 100 == 0)
      {
         ShowProgress(done, total);
         DBCommit(g_dbHandle);
         DBBegin(g_dbHandle);
      }
   }
   return true;
}

bool ConvertTable(uint32_t id)
{
   WriteToTerminalEx(L"Converting table \033[1mtdata_%u\033[0m:   0%%", id);
   int total = RecordCount(id);
   db_handle_t *reader = ConnectToDatabase();
   db_unbuffered_result_t *records =
       (reader != nullptr) ? DBSelectUnbuffered(reader, String::format(L"SELECT item_id,tdata_timestamp,record_id FROM tdata_temp_%u", id))
                           : nullptr;
   db_statement_t *insert =
       (records != nullptr)
           ? DBPrepare(g_dbHandle, String::format(L"INSERT INTO tdata_%u (item_id,tdata_timestamp,tdata_value) VALUES (?,?,?)", id), true)
           : nullptr;
   int skipped = 0;
   bool success = (insert != nullptr) && DBBegin(g_dbHandle) && ConvertRecords(id, records, insert, total, &skipped);
   if (insert != nullptr)
   {
      if (success)
         DBCommit(g_dbHandle);
      else
         DBRollback(g_dbHandle);
      DBFreeStatement(insert);
   }
   if (records != nullptr)
      DBFreeResult(records);
   if (reader != nullptr)
      DBDisconnect(reader);
   if (!success)
   {
      WriteToTerminal(L"\b\b\b\b\033[31;1mfailed\033[0m\n");
      return false;
   }
   SQLQueryFormatted(L"DROP TABLE tdata_rows_%u", id);
   SQLQueryFormatted(L"DROP TABLE tdata_records_%u", id);
   SQLQueryFormatted(L"DROP TABLE tdata_temp_%u", id);
   if (skipped > 0)
      WriteToTerminalEx(L"\b\b\b\b\033[33;1mdone with %d records skipped\033[0m\n", skipped);
   else
      WriteToTerminal(L"\b\b\b\b\033[32;1mdone\033[0m\n");
   return true;
}

bool ConvertTDataTables(const wchar_t *ownerTable)
{
   db_result_t *owners = SQLSelect(String::format(L"SELECT id FROM %ls", ownerTable));
   if (owners == nullptr)
      return false;
   bool success = true;
   for (int row = 0; row < DBGetNumRows(owners); row++)
   {
      uint32_t id = DBGetFieldUInt32(owners, row, 0);
      if (IsDataTableExist(L"tdata_temp_%u", id) && !ConvertTable(id))
         success = false;
   }
   DBFreeResult(owners);
   return success;
}
} // namespace

bool ConvertTableDataBackground()
{
   for (const wchar_t *ownerTable : s_tableDataOwners)
   {
      if (!ConvertTDataTables(ownerTable) && !g_ignoreErrors)
         return false;
   }
   return true;
}
