// Row limits: each database dialect gets its own form, a limit below 1 becomes 1, and TOP goes
// after SELECT DISTINCT.
#include <gtest/gtest.h>

#include <ovdb.h>
#include <ovsrv-query-limit.h>
#include <ovstring.h>

#include <string>

TEST(QueryRowLimit, EachDialectGetsItsOwnForm)
{
   struct Case
   {
      int syntax;
      const wchar_t *query;
      int limit;
      const wchar_t *limited;
   };
   const Case cases[] = {
      { DB_SYNTAX_PGSQL, L"SELECT id FROM t", 0, L"SELECT id FROM t LIMIT 1" },
      { DB_SYNTAX_SQLITE, L"SELECT id FROM t", -5, L"SELECT id FROM t LIMIT 1" },
      { DB_SYNTAX_MYSQL, L"SELECT id FROM t", 50, L"SELECT id FROM t LIMIT 50" },
      { DB_SYNTAX_DB2, L"SELECT id FROM t", 10, L"SELECT id FROM t FETCH FIRST 10 ROWS ONLY" },
      { DB_SYNTAX_ORACLE, L"SELECT id FROM t", 10, L"SELECT * FROM (SELECT id FROM t) WHERE ROWNUM<=10" },
      { DB_SYNTAX_MSSQL, L"SELECT id FROM t", 10, L"SELECT TOP 10 id FROM t" },
      { DB_SYNTAX_MSSQL, L"SELECT   distinct id FROM t", 10, L"SELECT   distinct TOP 10 id FROM t" },
      { DB_SYNTAX_MSSQL, L"SELECT DISTINCTROW FROM t", 3, L"SELECT TOP 3 DISTINCTROW FROM t" },
   };
   int saved = g_dbSyntax;
   for (const Case &c : cases)
   {
      g_dbSyntax = c.syntax;
      StringBuffer query(c.query);
      ApplyQueryRowLimit(query, c.limit);
      EXPECT_EQ(std::wstring(query.cstr()), c.limited) << c.syntax << " " << c.limit;
   }
   g_dbSyntax = saved;
}
