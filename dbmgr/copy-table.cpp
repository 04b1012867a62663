// Copies all rows of one table between two connections of possibly
// different dialects, in multi-row statements and commits of the
// transaction size, converting what the two store differently: TimescaleDB
// time columns, NULLs (never written as NULL) and Oracle CLOB columns.
// Column names come from the source and may come from an export file, which
// is outside input: each must name a column of the destination table, and
// is written as the destination's quoted identifier.
#include "transfer.h"
#include <ovterminal.h>
#include <mutex>

TransferContext g_transfer;

namespace
{
std::recursive_mutex s_consoleLock;

struct ColumnPlan
{
   String name; // as the destination spells it, quoted
   bool nullToZero;
   TimeColumnKind timestamp; // wrapping on a TimescaleDB destination
   bool clob;
   ColumnStorage storage;
};

StringList OracleClobColumns(db_handle_t *destination, const wchar_t *table)
{
   StringList columns;
   db_result_t *result =
       DBSelect(destination, String::format(L"SELECT column_name FROM user_tab_columns WHERE table_name=UPPER(%ls) AND data_type='CLOB'",
                                            DBPrepareString(destination, table).cstr()));
   if (result != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(result); row++)
         columns.add(DBGetFieldAsString(result, row, 0));
      DBFreeResult(result);
   }
   return columns;
}

// False after naming the source column the destination does not have.
bool PlanColumns(db_handle_t *destination, const wchar_t *table, db_unbuffered_result_t *rows, std::vector<ColumnPlan> *plan)
{
   StringList destinationColumns;
   if (!ReadTableColumns(destination, table, &destinationColumns))
   {
      WriteToTerminalEx(L"ERROR: cannot read columns of destination table %ls\n", table);
      return false;
   }
   StringList clobs = (g_dbSyntax == DB_SYNTAX_ORACLE) ? OracleClobColumns(destination, table) : StringList();
   StringMap columnTypes;
   DBGetColumnDataTypes(destination, table, &columnTypes);
   for (int i = 0; i < DBGetColumnCount(rows); i++)
   {
      wchar_t name[256];
      DBGetColumnName(rows, i, name, 256);
      int match = FindDestinationColumn(destinationColumns, table, name);
      if (match < 0)
         return false;
      const wchar_t *spelling = destinationColumns.get(match);
      TimeColumnKind kind = (g_dbSyntax == DB_SYNTAX_TSDB) ? GetTimeColumnKind(table, name) : TimeColumnKind::None;
      plan->push_back({String::format(L"\"%ls\"", spelling), IsNullToZeroColumn(table, name), kind, IsInTableList(clobs, spelling),
                       GetColumnStorage(columnTypes, spelling)});
   }
   return true;
}

// NULLs and empty texts become '' (texts), '0' (the null-to-zero columns) or
// NULL (numbers, where '' is no value at all).
String ValueLiteral(db_handle_t *destination, const ColumnPlan &column, const wchar_t *value)
{
   if (value == nullptr || *value == 0)
      return column.nullToZero ? String(L"'0'") : (column.storage == ColumnStorage::Number) ? String(L"NULL") : String(L"''");
   String quoted = DBPrepareString(destination, value);
   switch (column.timestamp)
   {
   case TimeColumnKind::Seconds:
      return L"to_timestamp(" + quoted + L")";
   case TimeColumnKind::Milliseconds:
      return L"ms_to_timestamptz(" + quoted + L")";
   default:
      return quoted;
   }
}

String InsertPrefix(const wchar_t *table, const std::vector<ColumnPlan> &plan)
{
   StringBuffer prefix;
   prefix.append(String::format(L"INSERT INTO %ls (", table));
   for (size_t i = 0; i < plan.size(); i++)
   {
      if (i > 0)
         prefix.append(L",");
      prefix.append(plan[i].name);
   }
   prefix.append(L") VALUES ");
   return prefix;
}

bool SendStatement(db_handle_t *destination, const wchar_t *table, StringBuffer *statement)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   bool sent = DBQueryEx(destination, *statement, errorText);
   if (!sent)
      WriteToTerminalEx(L"ERROR: cannot insert data into table %ls (%ls)\n", table, errorText);
   statement->clear();
   return sent;
}

bool CopyRowsAsStatements(const wchar_t *table, db_unbuffered_result_t *rows, db_handle_t *destination, const std::vector<ColumnPlan> &plan,
                          int workerIndex, int *count)
{
   String prefix = InsertPrefix(table, plan);
   int transactionSize = g_options.migrationTransactionSize;
   int rowsPerStatement = (g_dbSyntax == DB_SYNTAX_MSSQL) ? std::min(transactionSize, 1000) : transactionSize;
   StringBuffer statement;
   int inStatement = 0;
   while (DBFetch(rows))
   {
      statement.append((inStatement == 0) ? prefix.cstr() : L",");
      statement.append(L"(");
      for (size_t i = 0; i < plan.size(); i++)
      {
         if (i > 0)
            statement.append(L",");
         if (plan[i].storage == ColumnStorage::Binary)
         {
            String literal = BinaryLiteral(g_dbSyntax, rows, static_cast<int>(i));
            statement.append(literal.isEmpty() ? String(L"''") : literal);
            continue;
         }
         wchar_t *value = DBGetField(rows, static_cast<int>(i), nullptr, 0);
         statement.append(ValueLiteral(destination, plan[i], value));
         MemFree(value);
      }
      statement.append(L")");
      (*count)++;
      if (++inStatement == rowsPerStatement)
      {
         if (!SendStatement(destination, table, &statement))
            return false;
         inStatement = 0;
      }
      if (*count % transactionSize == 0)
      {
         DBCommit(destination);
         DBBegin(destination);
      }
      if (*count % 256 == 0)
         ShowCopyProgress(workerIndex, table, *count, false);
   }
   return (inStatement == 0) || SendStatement(destination, table, &statement);
}

// Oracle takes no multi-row VALUES lists: one prepared row at a time.
bool CopyRowsPrepared(const wchar_t *table, db_unbuffered_result_t *rows, db_handle_t *destination, const std::vector<ColumnPlan> &plan,
                      int workerIndex, int *count)
{
   StringBuffer sql;
   sql.append(InsertPrefix(table, plan));
   sql.append(L"(");
   for (size_t i = 0; i < plan.size(); i++)
      sql.append((i > 0) ? L",?" : L"?");
   sql.append(L")");
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_statement_t *insert = DBPrepareEx(destination, sql, true, errorText);
   if (insert == nullptr)
   {
      WriteToTerminalEx(L"ERROR: cannot prepare INSERT statement (%ls)\n", errorText);
      return false;
   }
   bool success = true;
   while (success && DBFetch(rows))
   {
      for (size_t i = 0; i < plan.size(); i++)
      {
         wchar_t *value = DBGetField(rows, static_cast<int>(i), nullptr, 0);
         int type = plan[i].clob ? DB_SQLTYPE_TEXT : DB_SQLTYPE_VARCHAR;
         if (value != nullptr && *value != 0)
            DBBind(insert, static_cast<int>(i) + 1, type, value, DB_BIND_DYNAMIC);
         else
         {
            MemFree(value);
            DBBind(insert, static_cast<int>(i) + 1, type, plan[i].nullToZero ? L"0" : L"", DB_BIND_STATIC);
         }
      }
      success = SQLExecute(insert);
      if (success && (++(*count) % g_options.migrationTransactionSize == 0))
      {
         DBCommit(destination);
         DBBegin(destination);
      }
      if (*count % 256 == 0)
         ShowCopyProgress(workerIndex, table, *count, false);
   }
   DBFreeStatement(insert);
   return success;
}
} // namespace

int FindDestinationColumn(const StringList &destinationColumns, const wchar_t *table, const wchar_t *column)
{
   for (int i = 0; i < destinationColumns.size(); i++)
   {
      if (!wcscasecmp(destinationColumns.get(i), column))
         return i;
   }
   WriteToTerminalEx(L"ERROR: column %ls of table %ls does not exist in the destination database\n", column, table);
   return -1;
}

void LockConsole()
{
   s_consoleLock.lock();
}

void UnlockConsole()
{
   s_consoleLock.unlock();
}

void ShowCopyProgress(int workerIndex, const wchar_t *table, int rows, bool final)
{
   std::lock_guard<std::recursive_mutex> guard(s_consoleLock);
   int workers = g_transfer.workers;
   if (workers > 1 && g_transfer.terminal)
   {
      int up = workers - workerIndex;
      WriteToTerminalEx(L"\033[%dA\r\033[2K[%d] ", up, workerIndex + 1);
      if (final)
         WriteToTerminalEx(L"Migrated \033[1m%ls\033[0m (%d rows)", table, rows);
      else
         WriteToTerminalEx(L"Migrating \033[1m%ls\033[0m %d rows", table, rows);
      WriteToTerminalEx(L"\033[%dB\r", up);
   }
   else if (workers < 2)
   {
      if (!final)
         WriteToTerminalEx(L"%8d\r", rows);
   }
   else if (final)
   {
      WriteToTerminalEx(L"Migrating %ls... done (%d rows)\n", table, rows);
   }
   fflush(stdout);
}

bool CopyTable(const wchar_t *table, db_handle_t *source, db_handle_t *destination, int workerIndex)
{
   if (workerIndex < 0)
   {
      std::lock_guard<std::recursive_mutex> guard(s_consoleLock);
      WriteToTerminalEx(L"%ls table \033[1m%ls\033[0m\n", g_transfer.importMode ? L"Importing" : L"Migrating", table);
   }
   else
   {
      ShowCopyProgress(workerIndex, table, 0, false);
   }
   if (!DBBegin(destination))
   {
      WriteToTerminal(L"ERROR: unable to start transaction in target database\n");
      return false;
   }
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_unbuffered_result_t *rows = DBSelectUnbufferedEx(source, SourceSelectForTable(source, g_transfer.sourceSyntax, table), errorText);
   if (rows == nullptr)
   {
      WriteToTerminalEx(L"ERROR: unable to read data from source table (%ls)\n", errorText);
      DBRollback(destination);
      return false;
   }
   std::vector<ColumnPlan> plan;
   int count = 0;
   bool success = PlanColumns(destination, table, rows, &plan) &&
                  ((g_dbSyntax == DB_SYNTAX_ORACLE) ? CopyRowsPrepared(table, rows, destination, plan, workerIndex, &count)
                                                    : CopyRowsAsStatements(table, rows, destination, plan, workerIndex, &count));
   DBFreeResult(rows);
   if (success)
      success = DBCommit(destination);
   else
      DBRollback(destination);
   if (workerIndex >= 0)
      ShowCopyProgress(workerIndex, table, count, true);
   return success;
}
