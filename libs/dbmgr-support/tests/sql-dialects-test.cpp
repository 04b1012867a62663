// Statements each engine writes its own way: table creation over an empty or a filled table, the
// MySQL table suffix, widening a column to 64 bits, and index lookups.
#include "dbmgr-test-support.h"

// Table creation, column widening and index lookups are checked by what the database holds
// afterwards or by the statement text captured from the terminal. Some tests change g_dbSyntax to
// reach a dialect that has no backend here, while the engine behind the handle stays SQLite or
// PostgreSQL. The base fixture sets the syntax again for each test but does not touch the table
// suffix, so the suffix test clears that itself.
class SQLDialects : public DBMgrTest
{
};
INSTANTIATE_FOR_ALL_BACKENDS(SQLDialects);

TEST_P(SQLDialects, CreateTableDropsEmptyTableFirst)
{
   exec(L"CREATE TABLE leftover (id integer)");
   TerminalCapture terminal;
   EXPECT_TRUE(CreateTable(L"CREATE TABLE leftover (id integer, value $SQL:DOUBLE)"));
   EXPECT_EQ(terminal.take(), "\033[33;1mWARNING:\033[0m Existing empty table \033[1mleftover\033[0m dropped\n");
   // The old table had no value column, so this query works only on the new one.
   EXPECT_EQ(value(L"SELECT count(value) FROM leftover"), "0");
}

TEST_P(SQLDialects, CreateTableKeepsTableWithRows)
{
   exec(L"CREATE TABLE kept (id integer)");
   exec(L"INSERT INTO kept (id) VALUES (1)");
   TerminalCapture terminal;
   EXPECT_FALSE(CreateTable(L"CREATE TABLE kept (id integer)"));
   EXPECT_EQ(terminal.take().find("WARNING"), std::string::npos);
   EXPECT_EQ(value(L"SELECT id FROM kept"), "1");
}

TEST_P(SQLDialects, TableSuffixOnlyOnMySQL)
{
   for (const wchar_t *suffix : {L" ENGINE=InnoDB", L" ENGINE=MyISAM"})
   {
      SetTableSuffix(suffix);
      // The suffix is set, but the syntax is not MySQL, so it must be left out for the statement
      // to run.
      EXPECT_TRUE(CreateTable(L"CREATE TABLE plain (id integer)"));
      exec(L"DROP TABLE plain");

      // This engine rejects the suffix; the traced text shows where it went.
      g_dbSyntax = DB_SYNTAX_MYSQL;
      SetQueryTraceMode(true);
      TerminalCapture terminal;
      CreateTable(L"CREATE TABLE suffixed (id integer)");
      SetQueryTraceMode(false);
      // Set back before the next round, whose first table must be created without a suffix.
      g_dbSyntax = isPostgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      std::string output = terminal.take();
      // The colour reset follows the suffix directly, which shows that the suffix ends the
      // statement.
      EXPECT_NE(output.find("CREATE TABLE suffixed (id integer)" + Narrow(suffix) + "\033"), std::string::npos) << output;
   }
   SetTableSuffix(nullptr);
}

TEST_P(SQLDialects, ConvertColumnToInt64)
{
   exec(L"CREATE TABLE counters (id integer, hits integer NOT NULL)");
   SetQueryTraceMode(true);
   TerminalCapture terminal;
   EXPECT_TRUE(ConvertColumnToInt64(L"counters", L"hits", true));
   std::string output = terminal.take();
   if (isPostgres())
   {
      EXPECT_NE(output.find("ALTER TABLE counters ALTER COLUMN hits TYPE bigint\033"), std::string::npos) << output;
      // 5000000000 is above 2147483647, the largest 32-bit value, so the insert works only if the
      // column was really widened.
      exec(L"INSERT INTO counters (id,hits) VALUES (1,5000000000)");
   }
   else
   {
      EXPECT_EQ(output, ""); // SQLite integers already hold 64 bits
   }
}

TEST_P(SQLDialects, IsIndexExists)
{
   exec(L"CREATE TABLE indexed (id integer, name varchar(10))");
   exec(L"CREATE INDEX idx_indexed_name ON indexed(name)");
   EXPECT_TRUE(IsIndexExists(L"indexed", L"idx_indexed_name"));
   EXPECT_FALSE(IsIndexExists(L"indexed", L"idx_other"));
   // Put unescaped into a condition, this name would make it true for every row, and the index
   // would seem to exist.
   EXPECT_FALSE(IsIndexExists(L"indexed", L"x' OR '1'='1"));
   // The index does exist, but under this syntax the answer is no.
   g_dbSyntax = DB_SYNTAX_INFORMIX;
   EXPECT_FALSE(IsIndexExists(L"indexed", L"idx_indexed_name"));
}
