// Row limits on a SELECT in the database's own dialect: LIMIT, FETCH FIRST, ROWNUM or TOP.
#include "ovsrv-query-limit.h"

#include <ovdb.h>
#include <ovstring.h>

#include <algorithm>
#include <cwchar>

#define SELECT_KEYWORD_LENGTH 6

// Microsoft SQL Server wants "TOP n" right after "SELECT" or "SELECT DISTINCT".
static void InsertTopClause(StringBuffer &query, int limit)
{
   size_t index = std::min<size_t>(SELECT_KEYWORD_LENGTH, query.length());
   while (query.charAt(index) == L' ')
      index++;
   if (wcsncasecmp(query.cstr() + index, L"DISTINCT ", 9) == 0)
      index += 9;
   query.insert(index, String::format(L"TOP %d ", limit).cstr());
}

void ApplyQueryRowLimit(StringBuffer &query, int limit)
{
   limit = std::max(limit, 1);
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_DB2:
         query.appendFormattedString(L" FETCH FIRST %d ROWS ONLY", limit);
         break;
      case DB_SYNTAX_ORACLE:
         query.insert(0, L"SELECT * FROM (");
         query.appendFormattedString(L") WHERE ROWNUM<=%d", limit);
         break;
      case DB_SYNTAX_MSSQL:
         InsertTopClause(query, limit);
         break;
      default:
         query.appendFormattedString(L" LIMIT %d", limit);
         break;
   }
}
