// The shared operations of major 30's steps.
#include "major-30-helpers.h"
#include "../dbmgr.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

bool ResizeStepColumn(const wchar_t *table, const wchar_t *column, int length, bool nullable)
{
   return RunUnderSavepoint([=] { return DBResizeColumn(g_dbHandle, table, column, length, nullable); });
}

bool RenameStepTable(const wchar_t *oldName, const wchar_t *newName)
{
   return RunUnderSavepoint([=] { return DBRenameTable(g_dbHandle, oldName, newName); });
}

bool ReplaceStepPrimaryKey(const wchar_t *table, const wchar_t *columns)
{
   // A table has one primary key at a time, so the drop has to succeed before the add is tried.
   return RunUnderSavepoint([table] { return DBDropPrimaryKey(g_dbHandle, table); }) &&
          RunUnderSavepoint([table, columns] { return DBAddPrimaryKey(g_dbHandle, table, columns); });
}

bool RunBackPortedToMajor21(int32_t level21, int32_t level22, const std::function<bool()> &work)
{
   // Either level shows that the work is already in the database. With level21 40 and level22 60,
   // a database at 21.40 or at 22.60 returns here, and nothing is written, not even a level for
   // major 21.
   if ((GetSchemaLevelForMajorVersion(21) >= level21) || (GetSchemaLevelForMajorVersion(22) >= level22))
      return true;
   return work() && RunUnderSavepoint([level21] { return SetSchemaLevelForMajorVersion(21, level21); });
}

bool ReadFirstValue(const wchar_t *query, String *value)
{
   db_result_t *result = SelectForStep(query);
   if (result == nullptr)
      return false;
   bool found = DBGetNumRows(result) > 0;
   if (found)
   {
      // Called without a buffer, DBGetField returns text that is freed here. A null pointer
      // becomes an empty string, so a row without a value still counts as found; with no row at
      // all, *value keeps what the caller had in it.
      wchar_t *text = DBGetField(result, 0, 0, nullptr, 0);
      *value = (text != nullptr) ? text : L"";
      MemFree(text);
   }
   DBFreeResult(result);
   return found;
}

bool GrantAdministratorsSystemRight(uint64_t bit)
{
   db_result_t *result = SelectForStep(L"SELECT system_access FROM user_groups WHERE id=-2147483647");
   if (result == nullptr)
      return true;
   bool found = DBGetNumRows(result) > 0;
   // The bit is ORed into the stored rights, so those already granted stay and a repeated run
   // changes nothing: 0x5 with bit 0x8 gives 0xD, and 0xD with 0x8 is 0xD again.
   uint64_t rights = found ? DBGetFieldUInt64(result, 0, 0) | bit : 0;
   DBFreeResult(result);
   if (!found)
      return true;
   db_statement_t *update = PrepareForStep(L"UPDATE user_groups SET system_access=? WHERE id=-2147483647", false);
   if (update == nullptr)
      return g_ignoreErrors;
   DBBind(update, 1, DB_SQLTYPE_BIGINT, rights);
   bool success = RunUnderSavepoint([update] { return SQLExecute(update); });
   DBFreeStatement(update);
   return success;
}

bool UpdateEachRow(const wchar_t *query, const wchar_t *statement, const std::function<void(db_statement_t *, db_result_t *, int)> &bind,
                   FailedRead failedRead)
{
   db_result_t *rows = SelectForStep(query);
   if (rows == nullptr)
      return g_ignoreErrors || (failedRead == FailedRead::SkipsTheWork);
   int count = DBGetNumRows(rows);
   db_statement_t *update = (count > 0) ? PrepareForStep(statement, count > 1) : nullptr;
   // An empty read is a success without any prepare. After a failed prepare under -X success is
   // true, but update is null, so the loop below is passed over.
   bool success = (count == 0) || (update != nullptr) || g_ignoreErrors;
   for (int row = 0; (update != nullptr) && success && (row < count); row++)
   {
      bind(update, rows, row);
      success = RunUnderSavepoint([update] { return SQLExecute(update); }, StatementKind::Checked);
   }
   if (update != nullptr)
      DBFreeStatement(update);
   DBFreeResult(rows);
   return success;
}
