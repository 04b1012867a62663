// Splitting of SQL batch scripts into statements: semicolons and line ends inside quotes, blank
// statements, and procedure and function bodies that end at "/" or at LANGUAGE.
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <gtest/gtest.h>

namespace
{
// One script and the exact statements it must split into.
struct SplitCase
{
   // Also used as the suffix of the generated test name, so it must be unique and hold only
   // letters, digits or underscores.
   const char *name;
   const char *script;
   // In script order, without the closing semicolon. Empty when the script holds no statement.
   std::vector<std::string> statements;
};

// Empty, because the parameter carries all the data a test needs.
class SplitSQLBatchTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitSQLBatchTest, SplitsIntoStatements)
{
   EXPECT_EQ(SplitSQLBatch(GetParam().script), GetParam().statements);
}

// Blanks matter in the expected text. Outside quotes each line end character becomes one blank, so
// "\r\n" gives two, and a statement that follows a line end starts with one. A body without END
// closes at the semicolon after LANGUAGE; one with END runs on to the line holding "/", which is
// dropped while the semicolon and the blank before it stay in the statement.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitSQLBatchTest,
    testing::Values(SplitCase{"OneStatementPerLine",
                              "CREATE TABLE a (x integer);\nINSERT INTO a VALUES (1);\n",
                              {"CREATE TABLE a (x integer)", " INSERT INTO a VALUES (1)"}},
                    SplitCase{"NoLineEnds", "a;b;", {"a", "b"}}, SplitCase{"EndsInSemicolonWithoutLineEnd", "a;\nb;", {"a", " b"}},
                    SplitCase{"LastStatementWithoutSemicolon", "a;\nINSERT INTO t VALUES (2)", {"a", " INSERT INTO t VALUES (2)"}},
                    SplitCase{"BlankStatementsSkipped", ";\n  ;\r\n\t;a;", {"a"}}, SplitCase{"EmptyScript", "", {}},
                    SplitCase{"SemicolonInQuotes", "INSERT INTO t VALUES ('x;y');\n", {"INSERT INTO t VALUES ('x;y')"}},
                    SplitCase{"DoubledQuoteInQuotes", "INSERT INTO t VALUES ('it''s;');b;", {"INSERT INTO t VALUES ('it''s;')", "b"}},
                    SplitCase{"LineEndsInQuotesKept", "INSERT INTO t VALUES ('a\nb');", {"INSERT INTO t VALUES ('a\nb')"}},
                    SplitCase{"LineEndsBecomeBlanks", "SELECT 1\r\nFROM t;", {"SELECT 1  FROM t"}},
                    SplitCase{"ProcedureEndsAtSlash",
                              "CREATE OR REPLACE PROCEDURE p AS\nBEGIN NULL; END;\n/\nb;",
                              {"CREATE OR REPLACE PROCEDURE p AS BEGIN NULL; END; ", " b"}},
                    SplitCase{"FunctionEndsAtLanguage",
                              "CREATE FUNCTION f() RETURNS integer AS $$ SELECT 1; $$ LANGUAGE sql;\nb;",
                              {"CREATE FUNCTION f() RETURNS integer AS $$ SELECT 1; $$ LANGUAGE sql", " b"}},
                    SplitCase{"FunctionWithEndNeedsSlash",
                              "create function f() returns void as $$ begin null; end; $$ language plpgsql;\n/\nb;",
                              {"create function f() returns void as $$ begin null; end; $$ language plpgsql; ", " b"}},
                    SplitCase{"CreateTableIsNoBody", "CREATE TABLE x (a integer);b;", {"CREATE TABLE x (a integer)", "b"}}),
    [](const testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });
} // namespace
