// Replacement of the portable column type macros in statements and batches.
#include "dbmgr-internal.h"

// Puts the column type names of the current g_dbSyntax in place of the $SQL: macros; for a syntax
// outside 0 to 7 the query stays untouched, so no "ERROR" text gets into it.
static bool IsSyntaxKnown()
{
   return g_dbSyntax >= 0 && g_dbSyntax <= 7;
}

void ReplaceTypeMacros(StringBuffer &query, bool includeDouble)
{
   if (!IsSyntaxKnown())
      return;
   query.replace(L"$SQL:BLOB", GetSQLTypeName(SQL_TYPE_BLOB));
   query.replace(L"$SQL:TEXT", GetSQLTypeName(SQL_TYPE_TEXT));
   query.replace(L"$SQL:TXT4K", GetSQLTypeName(SQL_TYPE_TEXT4K));
   query.replace(L"$SQL:INT64", GetSQLTypeName(SQL_TYPE_INT64));
   if (includeDouble)
      query.replace(L"$SQL:DOUBLE", GetSQLTypeName(SQL_TYPE_DOUBLE));
}
