// The insert text of a log table's rows per dialect.
#include "ovcore-kernel-log-table-insert.h"

#include <ovdb.h>

String LogTableInsertStatement(const wchar_t *table, const wchar_t *columns, const wchar_t *row, const wchar_t *tsdbRow, int rows,
                               int syntax, bool skipDuplicates)
{
   StringBuffer query(L"INSERT INTO ");
   query.append(table).append(L" (").append(columns).append(L") VALUES ");
   for (int i = 0; i < rows; i++)
   {
      if (i > 0)
         query.append(L',');
      query.append((syntax == DB_SYNTAX_TSDB) ? tsdbRow : row);
   }
   if (skipDuplicates && ((syntax == DB_SYNTAX_PGSQL) || (syntax == DB_SYNTAX_TSDB)))
      query.append(L" ON CONFLICT DO NOTHING");
   return String(query);
}
