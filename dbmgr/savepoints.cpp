// Savepoints and the statement guard of schema changes. PostgreSQL aborts
// the whole transaction at a failed statement; rolling back to a savepoint
// taken just before it keeps the step's other work, so a statement whose
// failure is ignored (-X, or by its kind) costs the step nothing else. Every
// kind of statement gets its savepoint for that reason. The other dialects
// need nothing and get no statements.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovtime.h>

static bool UsesSavepoints()
{
   return (g_dbSyntax == DB_SYNTAX_PGSQL) || (g_dbSyntax == DB_SYNTAX_TSDB);
}

int64_t CreateSavepoint()
{
   if (!UsesSavepoints())
      return 0;
   int64_t id = GetCurrentTimeMs();
   SQLQueryFormatted(L"SAVEPOINT ovdbmgr_%lld", static_cast<long long>(id));
   return id;
}

void RollbackToSavepoint(int64_t id)
{
   if (UsesSavepoints())
      SQLQueryFormatted(L"ROLLBACK TO SAVEPOINT ovdbmgr_%lld", static_cast<long long>(id));
}

void ReleaseSavepoint(int64_t id)
{
   if (UsesSavepoints())
      SQLQueryFormatted(L"RELEASE SAVEPOINT ovdbmgr_%lld", static_cast<long long>(id));
}

bool RunUnderSavepoint(const std::function<bool()> &operation, StatementKind kind)
{
   int64_t savepoint = CreateSavepoint();
   if (operation())
   {
      ReleaseSavepoint(savepoint);
      return true;
   }
   RollbackToSavepoint(savepoint);
   // A step that stops leaves the savepoint to the rollback of its transaction.
   bool goesOn = (kind == StatementKind::Unguarded) || g_ignoreErrors;
   if (goesOn)
      ReleaseSavepoint(savepoint);
   return goesOn;
}

bool RunUnderSavepoint(const wchar_t *query, StatementKind kind)
{
   return RunUnderSavepoint([query] { return SQLQuery(query); }, kind);
}

bool RunBatchUnderSavepoint(const wchar_t *batch, StatementKind kind)
{
   return RunUnderSavepoint([batch] { return SQLBatch(batch); }, kind);
}
