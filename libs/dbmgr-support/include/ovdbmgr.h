// Helpers of the database manager tool and its schema upgrade steps: SQL
// execution with tracing and error output, portable column types, schema and
// data helpers, stages and confirmations. Everything runs on the tool's main
// thread over one connection; nothing here is thread-safe.
#pragma once

#include <ovdb.h>

// Portable column types, written in scripts as "$SQL:TEXT", "$SQL:TXT4K",
// "$SQL:INT64", "$SQL:BLOB" and "$SQL:DOUBLE".
enum SQLTypeIndex
{
   SQL_TYPE_TEXT = 0,
   SQL_TYPE_TEXT4K = 1,
   SQL_TYPE_INT64 = 2,
   SQL_TYPE_BLOB = 3,
   SQL_TYPE_DOUBLE = 4
};

// The column type for the current syntax (g_dbSyntax); "ERROR" when the
// type or the syntax is out of range.
const wchar_t *GetSQLTypeName(int type);
// The same for a given syntax, for tools that write scripts of another dialect.
const wchar_t *GetSQLTypeNameForSyntax(int type, int syntax);
