// Collected data moved between storage layouts: per-object tables, single
// tables and the TimescaleDB storage-class tables, each DCI's rows landing
// in the class its retention time chooses.
#include "transfer.h"
#include <ovterminal.h>
#include <unordered_map>

namespace
{
std::unordered_map<uint32_t, int> s_storageClassMap;

const wchar_t *Verb()
{
   return g_transfer.importMode ? L"Importing" : L"Migrating";
}

bool IsIData(const wchar_t *kind)
{
   return !wcscmp(kind, L"idata");
}

int StorageClassIndex(int32_t retentionDays)
{
   if (retentionDays == 0)
      return 0;
   if (retentionDays < 8)
      return 1;
   if (retentionDays <= 30)
      return 2;
   if (retentionDays <= 90)
      return 3;
   if (retentionDays <= 180)
      return 4;
   return 5;
}

void ShowRowCount(int rows)
{
   if (g_transfer.workers < 2)
   {
      LockConsole();
      WriteToTerminalEx(L"%8d\r", rows);
      fflush(stdout);
      UnlockConsole();
   }
}

void PrintLocked(const String &text)
{
   LockConsole();
   WriteToTerminal(text);
   UnlockConsole();
}

// One statement per storage class, flushed every transaction size rows, each in a transaction of its own.
class StorageClassWriter
{
   db_handle_t *m_destination;
   const wchar_t *m_kind;
   std::vector<StringBuffer> m_statements;
   std::vector<bool> m_used;
   bool m_failed = false;

   void reset()
   {
      for (size_t i = 0; i < g_storageClassCount; i++)
      {
         m_statements[i].clear();
         m_statements[i].append(String::format(L"INSERT INTO %ls_sc_%ls %ls VALUES", m_kind, g_storageClasses[i],
                                               IsIData(m_kind) ? L"(item_id,idata_timestamp,idata_value,raw_value)"
                                                               : L"(item_id,tdata_timestamp,tdata_value)"));
         m_used[i] = false;
      }
   }

 public:
   StorageClassWriter(db_handle_t *destination, const wchar_t *kind)
       : m_destination(destination), m_kind(kind), m_statements(g_storageClassCount), m_used(g_storageClassCount, false)
   {
      reset();
   }

   void add(uint32_t item, int64_t timestamp, const wchar_t *value, const wchar_t *raw)
   {
      auto entry = s_storageClassMap.find(item);
      int index = (entry != s_storageClassMap.end()) ? entry->second : 0;
      StringBuffer &statement = m_statements[index];
      statement.append(m_used[index] ? L",(" : L" (");
      statement.append(String::format(L"%u,ms_to_timestamptz(%lld),%ls", item, static_cast<long long>(timestamp),
                                      DBPrepareString(m_destination, value).cstr()));
      if (IsIData(m_kind))
         statement.append(L"," + DBPrepareString(m_destination, raw));
      statement.append(L")");
      m_used[index] = true;
   }

   void flush()
   {
      for (size_t i = 0; i < g_storageClassCount; i++)
      {
         if (!m_used[i])
            continue;
         m_statements[i].append(L" ON CONFLICT DO NOTHING");
         wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
         DBBegin(m_destination);
         if (DBQueryEx(m_destination, m_statements[i], errorText))
         {
            DBCommit(m_destination);
         }
         else
         {
            PrintLocked(String::format(L"ERROR: unable to insert data to destination table (%ls)\n", errorText));
            DBRollback(m_destination);
            m_failed = true;
         }
      }
      reset();
   }

   bool failed() const { return m_failed; }
};

bool CopyToStorageClasses(db_handle_t *source, db_handle_t *destination, const String &query, const wchar_t *kind)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_unbuffered_result_t *rows = DBSelectUnbufferedEx(source, query, errorText);
   if (rows == nullptr)
   {
      PrintLocked(String::format(L"ERROR: unable to read data from source table (%ls)\n", errorText));
      return false;
   }
   StorageClassWriter writer(destination, kind);
   int count = 0;
   while (DBFetch(rows))
   {
      wchar_t *value = DBGetField(rows, 2, nullptr, 0);
      wchar_t *raw = IsIData(kind) ? DBGetField(rows, 3, nullptr, 0) : nullptr;
      writer.add(DBGetFieldUInt32(rows, 0), DBGetFieldInt64(rows, 1), value, raw);
      MemFree(value);
      MemFree(raw);
      if (++count % g_options.migrationTransactionSize == 0)
         writer.flush();
      if (count % 256 == 0)
         ShowRowCount(count);
   }
   DBFreeResult(rows);
   writer.flush();
   return !writer.failed();
}

void PrintFailedRecord(db_unbuffered_result_t *rows)
{
   LockConsole();
   WriteToTerminal(L"Failed input record:\n");
   for (int i = 0; i < DBGetColumnCount(rows); i++)
   {
      wchar_t name[256];
      DBGetColumnName(rows, i, name, 256);
      wchar_t *value = DBGetField(rows, i, nullptr, 0);
      WriteToTerminalEx(L"   %ls = \"%ls\"\n", name, (value != nullptr) ? value : L"(null)");
      MemFree(value);
   }
   UnlockConsole();
}

// Rows of a source query into a per-object or single table through a prepared insert.
bool CopyRowsPrepared(db_handle_t *source, db_handle_t *destination, const String &query, const String &insertSql, const wchar_t *kind)
{
   if (!DBBegin(destination))
   {
      PrintLocked(L"ERROR: unable to start transaction in target database\n");
      return false;
   }
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_unbuffered_result_t *rows = DBSelectUnbufferedEx(source, query, errorText);
   if (rows == nullptr)
   {
      PrintLocked(String::format(L"ERROR: unable to read data from source table (%ls)\n", errorText));
      DBRollback(destination);
      return false;
   }
   db_statement_t *insert = DBPrepareEx(destination, insertSql, true, errorText);
   if (insert == nullptr)
   {
      PrintLocked(String::format(L"ERROR: cannot prepare INSERT statement (%ls)\n", errorText));
      DBFreeResult(rows);
      DBRollback(destination);
      return false;
   }
   bool idata = IsIData(kind);
   int count = 0;
   bool success = true;
   while (DBFetch(rows))
   {
      DBBind(insert, 1, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, 0));
      DBBind(insert, 2, DB_SQLTYPE_BIGINT, DBGetFieldInt64(rows, 1));
      DBBind(insert, 3, idata ? DB_SQLTYPE_VARCHAR : DB_SQLTYPE_TEXT, DBGetField(rows, 2, nullptr, 0), DB_BIND_DYNAMIC);
      if (idata)
         DBBind(insert, 4, DB_SQLTYPE_VARCHAR, DBGetField(rows, 3, nullptr, 0), DB_BIND_DYNAMIC);
      if (!SQLExecute(insert))
      {
         PrintFailedRecord(rows);
         success = false;
         break;
      }
      if (++count % g_options.migrationTransactionSize == 0)
      {
         DBCommit(destination);
         DBBegin(destination);
      }
      if (count % 256 == 0)
         ShowRowCount(count);
   }
   DBFreeStatement(insert);
   DBFreeResult(rows);
   if (!success)
   {
      DBRollback(destination);
      return false;
   }
   return DBCommit(destination);
}

String ValueColumns(const wchar_t *kind)
{
   return String::format(L"item_id,%ls_timestamp,%ls_value%ls", kind, kind, IsIData(kind) ? L",raw_value" : L"");
}

String InsertInto(const String &table, const wchar_t *kind)
{
   return IsIData(kind) ? String::format(L"INSERT INTO %ls (item_id,idata_timestamp,idata_value,raw_value) VALUES (?,?,?,?)", table.cstr())
                        : String::format(L"INSERT INTO %ls (item_id,tdata_timestamp,tdata_value) VALUES (?,?,?)", table.cstr());
}
} // namespace

bool LoadStorageClasses(db_handle_t *source)
{
   for (const wchar_t *table : {L"items", L"dc_tables"})
   {
      db_result_t *result = SQLSelectEx(source, String::format(L"SELECT item_id,retention_time FROM %ls", table));
      if (result == nullptr)
         return false;
      for (int row = 0; row < DBGetNumRows(result); row++)
         s_storageClassMap[DBGetFieldUInt32(result, row, 0)] = StorageClassIndex(DBGetFieldInt32(result, row, 1));
      DBFreeResult(result);
   }
   return true;
}

bool CopyDataTableToStorageClasses(db_handle_t *source, db_handle_t *destination, uint32_t id, const wchar_t *kind)
{
   PrintLocked(String::format(L"%ls table \033[1m%ls_%u\033[0m to \033[1m%ls\033[0m\n", Verb(), kind, id, kind));
   return CopyToStorageClasses(source, destination, String::format(L"SELECT %ls FROM %ls_%u", ValueColumns(kind).cstr(), kind, id), kind);
}

bool CopySingleTableToStorageClasses(db_handle_t *source, db_handle_t *destination, const wchar_t *kind)
{
   PrintLocked(String::format(L"%ls table \033[1m%ls\033[0m\n", Verb(), kind));
   return CopyToStorageClasses(source, destination, String::format(L"SELECT %ls FROM %ls", ValueColumns(kind).cstr(), kind), kind);
}

bool CopyDataTableFromSingleTable(db_handle_t *source, db_handle_t *destination, uint32_t id, const wchar_t *kind)
{
   PrintLocked(String::format(L"%ls table \033[1m%ls_%u\033[0m from \033[1m%ls\033[0m\n", Verb(), kind, id, kind));
   const wchar_t *owners = IsIData(kind) ? L"items" : L"dc_tables";
   String query =
       (g_transfer.sourceSyntax == DB_SYNTAX_TSDB)
           ? String::format(
                 L"SELECT item_id,timestamptz_to_ms(%ls_timestamp),%ls_value%ls FROM %ls WHERE item_id IN (SELECT item_id FROM %ls "
                 L"WHERE node_id=%u)",
                 kind, kind, IsIData(kind) ? L",raw_value" : L"", kind, owners, id)
           : String::format(L"SELECT %ls FROM %ls WHERE item_id IN (SELECT item_id FROM %ls WHERE node_id=%u)", ValueColumns(kind).cstr(),
                            kind, owners, id);
   return CopyRowsPrepared(source, destination, query, InsertInto(String::format(L"%ls_%u", kind, id), kind), kind);
}

bool CopyDataTableToSingleTable(db_handle_t *source, db_handle_t *destination, uint32_t id, const wchar_t *kind)
{
   PrintLocked(String::format(L"%ls table \033[1m%ls_%u\033[0m to \033[1m%ls\033[0m\n", Verb(), kind, id, kind));
   return CopyRowsPrepared(source, destination, String::format(L"SELECT %ls FROM %ls_%u", ValueColumns(kind).cstr(), kind, id),
                           InsertInto(kind, kind), kind);
}
