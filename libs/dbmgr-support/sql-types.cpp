// The column type names that stand for the portable types (text, 4K text, 64-bit integer, blob,
// double) in each database syntax; "ERROR" for a type or syntax out of range.
#include "ovdbmgr.h"

// Rows: database syntax codes 0..7; columns: SQLTypeIndex.
static const wchar_t *const s_sqlTypes[8][5] = {
   { L"longtext", L"text", L"bigint", L"longblob", L"double" },
   { L"text", L"varchar(4000)", L"bigint", L"bytea", L"double precision" },
   { L"varchar(max)", L"varchar(4000)", L"bigint", L"varbinary(max)", L"float" },
   { L"clob", L"varchar(4000)", L"number(20)", L"blob", L"binary_double" },
   { L"varchar", L"varchar(4000)", L"bigint", L"blob", L"double" },
   { L"long varchar", L"varchar(4000)", L"bigint", L"blob", L"double" },
   { L"text", L"lvarchar(4000)", L"bigint", L"blob", L"float" },
   { L"text", L"varchar(4000)", L"bigint", L"bytea", L"double precision" },
};

const wchar_t *GetSQLTypeNameForSyntax(int type, int syntax)
{
   if (type < 0 || type > 4 || syntax < 0 || syntax > 7)
      return L"ERROR";
   return s_sqlTypes[syntax][type];
}

const wchar_t *GetSQLTypeName(int type)
{
   return GetSQLTypeNameForSyntax(type, g_dbSyntax);
}
