// Savepoints around the statements of a schema change. PostgreSQL aborts the
// whole transaction at a failed statement; rolling back to a savepoint taken
// just before it keeps the step's other work, so -X can skip the statement.
// The other dialects need nothing and get no statements.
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

bool RunUnderSavepoint(const wchar_t *query)
{
   int64_t savepoint = CreateSavepoint();
   bool success = SQLQuery(query);
   if (!success)
      RollbackToSavepoint(savepoint);
   ReleaseSavepoint(savepoint);
   return success || g_ignoreErrors;
}
