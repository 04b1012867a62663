// Running SQL for the tool: type macros, failures reported once with their statement, traces with
// passwords masked, select output, and batches that stop, go on or drop columns.
#include "dbmgr-test-support.h"

// Statements go through the helpers on each backend, and the tests look at the return value, the
// text captured from the terminal and the rows left in the items table, which is made anew for
// each test. Setup statements run before a capture starts, so that only the output under test is
// in it. Trace mode, g_ignoreErrors and the syntax are reset by the base fixture; the utility
// tracer is not, so the test that installs it also removes it.
class SQLExecution : public DBMgrTest
{
protected:
   void SetUp() override
   {
      DBMgrTest::SetUp();
      exec(L"CREATE TABLE items (id integer, name varchar(63))");
   }
};
INSTANTIATE_FOR_ALL_BACKENDS(SQLExecution);

TEST_P(SQLExecution, QueryReplacesAllFiveTypeMacros)
{
   // A macro left in place would make the engine reject the statement, so success covers all five.
   // The outer blanks are there to be trimmed.
   ASSERT_TRUE(SQLQuery(L"  CREATE TABLE typed (a $SQL:TEXT, b $SQL:TXT4K, c $SQL:INT64, d $SQL:BLOB, e $SQL:DOUBLE)  ", false));
   wchar_t type[64];
   ASSERT_TRUE(DBGetColumnDataType(g_dbHandle, L"typed", L"e", type, countof(type)));
   // Only the start is compared, because an engine may report a longer name such as double
   // precision.
   EXPECT_EQ(Narrow(type).find("double"), 0u) << Narrow(type);
}

TEST_P(SQLExecution, MacrosStayWhenSyntaxIsUnknown)
{
   g_dbSyntax = DB_SYNTAX_UNKNOWN;
   TerminalCapture terminal;
   // Without a known syntax there are no type names to put in, so the statement reaches the engine
   // unchanged, is rejected, and appears with its macro in the failure message.
   EXPECT_FALSE(SQLQuery(L"CREATE TABLE typed (a $SQL:INT64)", false));
   EXPECT_NE(terminal.take().find("CREATE TABLE typed (a $SQL:INT64)"), std::string::npos);
}

TEST_P(SQLExecution, EmptyQuerySucceedsWithoutRunning)
{
   EXPECT_TRUE(SQLQuery(L"", false));
   EXPECT_TRUE(SQLQuery(L"  \n ", false));
}

TEST_P(SQLExecution, FailurePrintsErrorAndStatement)
{
   TerminalCapture terminal;
   EXPECT_FALSE(SQLQuery(L"INSERT INTO missing_table VALUES (1)", false));
   std::string output = terminal.take();
   // The driver's text differs between backends, so the parts before and after it are checked
   // separately. Position 0 also shows that nothing is traced while tracing is off.
   EXPECT_EQ(output.find("SQL query failed ("), 0u) << output;
   EXPECT_NE(output.find("):\n\033[33;1mINSERT INTO missing_table VALUES (1)\033[0m\n"), std::string::npos) << output;
}

// With the tool's tracer installed, a helper's failure is still reported
// once, and a statement run outside the helpers is reported by the tracer.
TEST_P(SQLExecution, TracerAndHelpersReportEachFailureOnce)
{
   DBSetUtilityQueryTracer(TraceUtilityQuery);
   SetQueryTraceMode(true);
   TerminalCapture terminal;
   EXPECT_FALSE(SQLQuery(L"INSERT INTO missing_table VALUES (1)", false));
   EXPECT_TRUE(SQLQuery(L"UPDATE items SET name='x' WHERE id=1", false));
   // Called directly, with no helper scope open, so the tracer is the one to report it. It prints
   // the failure form only, without a green trace line.
   EXPECT_FALSE(DBQuery(g_dbHandle, L"DELETE FROM other_missing_table"));
   std::string output = terminal.take();
   // TearDown does not remove the tracer, so it would otherwise stay for the tests that follow.
   DBSetUtilityQueryTracer(nullptr);

   auto count = [&output](const char *text) {
      size_t n = 0;
      for (size_t pos = output.find(text); pos != std::string::npos; pos = output.find(text, pos + 1))
         n++;
      return n;
   };
   // Traced statements are shown in green, failed ones in yellow.
   EXPECT_EQ(count("\033[32;1mINSERT INTO missing_table"), 1u) << output;
   EXPECT_EQ(count("\033[33;1mINSERT INTO missing_table"), 1u) << output;
   EXPECT_EQ(count("\033[32;1mUPDATE items"), 1u) << output;
   // One for the insert through SQLQuery and one for the direct delete; the update succeeds, even
   // though it matches no row.
   EXPECT_EQ(count("SQL query failed"), 2u) << output;
   EXPECT_EQ(count("\033[33;1mDELETE FROM other_missing_table"), 1u) << output;
}

TEST_P(SQLExecution, LowerCaseSelectWithOutputPrintsTable)
{
   exec(L"INSERT INTO items (id,name) VALUES (7,'seven')");
   TerminalCapture terminal;
   EXPECT_TRUE(SQLQuery(L"select id,name from items", true));
   // Columns are as wide as their longest entry: id sets two characters for the first, seven sets
   // five for the second, and shorter cells are padded.
   EXPECT_EQ(terminal.take(), " id | name  \n----+-------\n 7  | seven \n");
}

TEST_P(SQLExecution, TraceShowsStatementsWithPasswordsMasked)
{
   SetQueryTraceMode(true);
   TerminalCapture terminal;
   EXPECT_TRUE(SQLQuery(L"UPDATE items SET name='x' WHERE id=1", false));
   // There is no users table, so this statement is printed twice, once as a trace and once in the
   // failure message. The password must be masked in both.
   EXPECT_FALSE(SQLQuery(L"UPDATE users SET password='s3cret' WHERE id=0", false));
   std::string output = terminal.take();
   EXPECT_EQ(output.find("\033[1m>>> \033[32;1mUPDATE items SET name='x' WHERE id=1\033[0m\n"), 0u) << output;
   EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
   EXPECT_NE(output.find("password='***'"), std::string::npos) << output;
}

TEST_P(SQLExecution, FormattedQueryRefusesStatementsItWouldCut)
{
   EXPECT_TRUE(SQLQueryFormatted(L"INSERT INTO items (id,name) VALUES (%d,'%ls')", 3, L"three"));
   EXPECT_EQ(value(L"SELECT name FROM items WHERE id=3"), "three");

   // 5000 letters cannot fit into the 4095 characters available, so the update must be refused
   // before it reaches the database.
   std::wstring longName(5000, L'a');
   TerminalCapture terminal;
   EXPECT_FALSE(SQLQueryFormatted(L"UPDATE items SET name='x' WHERE name='%ls'", longName.c_str()));
   EXPECT_NE(terminal.take().find("longer than 4095"), std::string::npos);
}

TEST_P(SQLExecution, PreparedStatementFailureShowsSource)
{
   db_statement_t *statement = DBPrepare(g_dbHandle, L"INSERT INTO items (id,name) VALUES (?,?)");
   ASSERT_NE(statement, nullptr);
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(1));
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, L"one", DB_BIND_STATIC);
   SetQueryTraceMode(true);
   TerminalCapture terminal;
   EXPECT_TRUE(SQLExecute(statement));
   DBFreeStatement(statement);
   // The source is shown with its question marks; the bound values 1 and one do not appear.
   EXPECT_EQ(terminal.take(), "\033[1m>>> \033[32;1mINSERT INTO items (id,name) VALUES (?,?)\033[0m\n");
}

TEST_P(SQLExecution, SelectFailureGivesNullAndMessage)
{
   TerminalCapture terminal;
   EXPECT_EQ(SQLSelect(L"SELECT nothing FROM missing_table"), nullptr);
   EXPECT_EQ(SQLSelectUnbuffered(L"SELECT nothing FROM missing_table"), nullptr);
   std::string output = terminal.take();
   EXPECT_EQ(output.find("SQL query failed"), 0u);
   // Starting at 10 skips the message found at position 0, so this finds the second one, from the
   // unbuffered select.
   EXPECT_NE(output.find("SQL query failed", 10), std::string::npos);
}

// One batch text with the g_ignoreErrors setting it runs under, the result SQLBatch must return
// and the rows it must leave.
struct BatchCase
{
   const char *name;
   const wchar_t *batch;
   bool ignoreErrors;
   bool expectedResult;
   const char *expectedIds; // ids in items afterwards, in order
};

// A batch holds one statement per line and ends at <END> or at the end of the text. The second and
// third cases share the same text: the insert into nowhere fails, so id 2 is missing when errors
// count, and is present, with a true result, when they are ignored. The last two cases show the
// same pair for a failed column drop.
static const BatchCase s_batchCases[] = {
   {"AllRun", L"INSERT INTO items (id) VALUES (1)\nINSERT INTO items (id) VALUES (2)\n<END>\n", false, true, "1,2"},
   {"StopsAtFailure", L"INSERT INTO nowhere (id) VALUES (1)\nINSERT INTO items (id) VALUES (2)\n<END>\n", false, false, ""},
   {"IgnoredFailureGoesOn", L"INSERT INTO nowhere (id) VALUES (1)\nINSERT INTO items (id) VALUES (2)\n<END>\n", true, true, "2"},
   {"EndMarkerStops", L"INSERT INTO items (id) VALUES (1)\n<END>\nINSERT INTO items (id) VALUES (2)\n", false, true, "1"},
   {"UnterminatedLastLineRuns", L"INSERT INTO items (id) VALUES (1)\nINSERT INTO items (id) VALUES (2)", false, true, "1,2"},
   {"BlankLinesSkipped", L"\nINSERT INTO items (id) VALUES (1)\n   \n<END>\n", false, true, "1"},
   {"FailedColumnDropStops", L"ALTER TABLE items DROP COLUMN nosuch\nINSERT INTO items (id) VALUES (2)\n<END>\n", false, false, ""},
   {"FailedColumnDropIgnored", L"ALTER TABLE items DROP COLUMN nosuch\nINSERT INTO items (id) VALUES (2)\n<END>\n", true, true, "2"},
};

// Joins the ids with commas in ascending order, so rows 2 and 1 give "1,2", and an empty table
// gives an empty text.
static std::string Ids()
{
   db_result_t *result = DBSelect(g_dbHandle, L"SELECT id FROM items ORDER BY id");
   std::string ids;
   for (int i = 0; i < DBGetNumRows(result); i++)
      ids += (i > 0 ? "," : "") + std::to_string(DBGetFieldInt32(result, i, 0));
   DBFreeResult(result);
   return ids;
}

TEST_P(SQLExecution, BatchCases)
{
   for (const BatchCase &c : s_batchCases)
   {
      SCOPED_TRACE(c.name);
      // All cases run in one test on one table, so rows from the case before must go first.
      exec(L"DELETE FROM items");
      g_ignoreErrors = c.ignoreErrors;
      // Keeps the failure messages that some cases provoke out of the test log; their text is not
      // checked here.
      TerminalCapture terminal;
      EXPECT_EQ(SQLBatch(c.batch), c.expectedResult);
      terminal.take();
      EXPECT_EQ(Ids(), c.expectedIds);
   }
}

TEST_P(SQLExecution, BatchDropsColumnThroughDatabaseLibrary)
{
   SetQueryTraceMode(true);
   TerminalCapture terminal;
   EXPECT_TRUE(SQLBatch(L"ALTER TABLE items DROP COLUMN name\n<END>\n"));
   // Not traced as SQL: the database library carries the drop out its own way.
   EXPECT_EQ(terminal.take().find("DROP COLUMN"), std::string::npos);
   wchar_t type[64];
   // The type can no longer be read, so the column is really gone, although no such statement was
   // traced.
   EXPECT_FALSE(DBGetColumnDataType(g_dbHandle, L"items", L"name", type, countof(type)));
}

TEST_P(SQLExecution, FailedColumnDropMessage)
{
   TerminalCapture terminal;
   EXPECT_FALSE(SQLBatch(L"ALTER TABLE items DROP COLUMN nosuch\n<END>\n"));
   // The whole output is compared, so the usual failure message with the statement must not appear
   // beside this line.
   EXPECT_EQ(terminal.take(), "Cannot drop column \033[37;1mitems.nosuch\033[0m\n");
}

TEST_P(SQLExecution, BatchKeepsDoubleMacro)
{
   SetQueryTraceMode(true);
   TerminalCapture terminal;
   // The result is not checked, because the engine rejects the macro that stays in; only the
   // traced text counts.
   SQLBatch(L"CREATE TABLE typed (a $SQL:INT64, b $SQL:DOUBLE)\n<END>\n");
   std::string output = terminal.take();
   // SQLBatch replaces the INT64 macro but leaves DOUBLE as written, whereas SQLQuery replaces
   // both.
   EXPECT_NE(output.find("CREATE TABLE typed (a bigint, b $SQL:DOUBLE)"), std::string::npos) << output;
}
