// The storage layout of collected values and the SQL pieces that depend on it and the dialect:
// numeric casts and filters, and reads across the old-layout tables.
#include "ovcore-datacoll-storage.h"

#include <ovdb.h>
#include <ovsrvflags.h>

StorageLayout CurrentStorageLayout()
{
   if (!IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA))
      return StorageLayout::PerObject;
   return (g_dbSyntax == DB_SYNTAX_TSDB) ? StorageLayout::StorageClasses : StorageLayout::SingleTable;
}

const wchar_t *NumericValueExpression(int syntax)
{
   switch (syntax)
   {
      case DB_SYNTAX_MYSQL:
         return L"CAST(idata_value AS DECIMAL(30,10))";
      case DB_SYNTAX_MSSQL:
         return L"CAST(idata_value AS float)";
      case DB_SYNTAX_ORACLE:
         return L"TO_NUMBER(idata_value)";
      case DB_SYNTAX_DB2:
         return L"CAST(idata_value AS DOUBLE)";
      default:
         return L"CAST(idata_value AS double precision)";
   }
}

// SQLite has no regular expressions, and its CAST reads any text that is no
// number as 0, so its patterns spell out the others' one: the characters of
// a number ending in a digit, one point at most and none in the exponent,
// one exponent mark after a digit, and a sign only first or after the mark.
const wchar_t *NumericValueFilter(int syntax)
{
   switch (syntax)
   {
      case DB_SYNTAX_MYSQL:
         return L" AND idata_value REGEXP '^[-+]?[0-9]*\\\\.?[0-9]+([eE][-+]?[0-9]+)?$'";
      case DB_SYNTAX_MSSQL:
         return L" AND TRY_CAST(idata_value AS float) IS NOT NULL";
      case DB_SYNTAX_ORACLE:
      case DB_SYNTAX_DB2:
         return L" AND REGEXP_LIKE(idata_value, '^[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?$')";
      case DB_SYNTAX_SQLITE:
         return L" AND idata_value GLOB '*[0-9]' AND idata_value NOT GLOB '*[^0-9.eE+-]*' AND idata_value NOT GLOB '*.*.*'"
                L" AND idata_value NOT GLOB '*[eE]*[.eE]*' AND idata_value NOT GLOB '[eE]*' AND idata_value NOT GLOB '*[^0-9][eE]*'"
                L" AND idata_value NOT GLOB '*[^eE][-+]*'";
      case DB_SYNTAX_INFORMIX:
         return L" AND idata_value<>''";
      default:
         return L" AND idata_value ~ '^[-+]?[0-9]*[.]?[0-9]+([eE][-+]?[0-9]+)?$'";
   }
}

String V5TimestampInMilliseconds(int syntax, const wchar_t *column)
{
   switch (syntax)
   {
      case DB_SYNTAX_MYSQL:
         return String::format(L"CAST(%ls AS SIGNED)*1000", column);
      case DB_SYNTAX_ORACLE:
         return String::format(L"%ls*1000", column);
      default:
         return String::format(L"CAST(%ls AS bigint)*1000", column);
   }
}

String V5UnionSource(int syntax, const wchar_t *kind, uint32_t ownerId, uint32_t itemId)
{
   String timestamp = V5TimestampInMilliseconds(syntax, String::format(L"%ls_timestamp", kind).cstr());
   return String::format(L"(SELECT %ls_value,%ls_timestamp FROM %ls_%u WHERE item_id=%u UNION ALL SELECT %ls_value,%ls FROM %ls_v5_%u "
                         L"WHERE item_id=%u)%ls",
                         kind, kind, kind, ownerId, itemId, kind, timestamp.cstr(), kind, ownerId, itemId,
                         (syntax == DB_SYNTAX_ORACLE) ? L"" : L" d");
}
