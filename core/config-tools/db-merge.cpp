// Insert-or-update statements prepared for the dialects that have ON CONFLICT ... DO UPDATE;
// for other databases there is none yet.
#include "ovcore-config-tools-merge.h"

#include <ovdb.h>
#include <ovstring.h>

// INSERT ... ON CONFLICT (key) DO UPDATE: SQLite and PostgreSQL (TimescaleDB
// included) share it; "excluded" names the row the insert proposed.
static String UpsertStatement(const wchar_t *table, const wchar_t *keyColumn, const wchar_t *const *columns)
{
   StringBuffer names, values, updates;
   for (const wchar_t *const *column = columns; *column != nullptr; column++)
   {
      names.append(*column).append(L',');
      values.append(L"?,");
      if (!updates.isEmpty())
         updates.append(L',');
      updates.append(*column).append(L"=excluded.").append(*column);
   }
   StringBuffer query;
   query.append(L"INSERT INTO ").append(table).append(L" (").append(names).append(keyColumn);
   // A key of several columns ("a,b") takes one parameter per column.
   for (const wchar_t *c = keyColumn; *c != 0; c++)
   {
      if (*c == L',')
         values.append(L"?,");
   }
   query.append(L") VALUES (").append(values).append(L"?) ON CONFLICT (").append(keyColumn).append(L") DO UPDATE SET ").append(updates);
   return String(query);
}

db_statement_t *DBPrepareMerge(db_handle_t *hdb, const wchar_t *table, const wchar_t *keyColumn, uint32_t, const wchar_t *const *columns)
{
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_SQLITE:
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
         return DBPrepareCached(hdb, UpsertStatement(table, keyColumn, columns).cstr());
      default:
         return nullptr;
   }
}
