// Portable column type names for each syntax, and "ERROR" out of range.
#include <gtest/gtest.h>
#include "ovdbmgr.h"

// Checks the names by explicit syntax first, then through the global g_dbSyntax, which it leaves
// at DB_SYNTAX_SQLITE.
TEST(SQLTypes, NamesPerSyntaxAndOutOfRange)
{
   EXPECT_STREQ(GetSQLTypeNameForSyntax(SQL_TYPE_BLOB, DB_SYNTAX_PGSQL), L"bytea");
   EXPECT_STREQ(GetSQLTypeNameForSyntax(SQL_TYPE_TEXT, DB_SYNTAX_SQLITE), L"varchar");
   EXPECT_STREQ(GetSQLTypeNameForSyntax(SQL_TYPE_INT64, 3), L"number(20)");
   // Type 5 fails although the syntax is known; type 0 below fails because syntax 8 is out of
   // range.
   EXPECT_STREQ(GetSQLTypeNameForSyntax(5, DB_SYNTAX_PGSQL), L"ERROR");
   EXPECT_STREQ(GetSQLTypeNameForSyntax(0, 8), L"ERROR");
   g_dbSyntax = -1;
   EXPECT_STREQ(GetSQLTypeName(SQL_TYPE_TEXT), L"ERROR");
   g_dbSyntax = DB_SYNTAX_SQLITE;
   EXPECT_STREQ(GetSQLTypeName(SQL_TYPE_DOUBLE), L"double");
}
