// The creation script builder: each kind of fragment the splitter would cut wrongly is refused
// with its line, accepted ones come out in each dialect as written, and fragments follow in order.
#include "creation-script.h"
#include <ovdbmgr.h>
#include <gtest/gtest.h>
#include <ovdb.h>

namespace
{

// Feeds small fragments to BuildCreationScript and compares the exact text or error that comes
// back. Two tables drive the parameterised tests: s_refused pairs a fragment with the start of its
// error, and s_accepted pairs one with its output for SQLite and PostgreSQL. Both go through
// Build, which names its fragment "frag.sql" and answers "<refused>" on failure, so one string
// comparison tells the outcomes apart. The plain tests at the end call the builder directly, for
// several fragments and for syntaxes without a dialect.
std::string Build(const std::string &text, int syntax, std::string *error)
{
   std::string script;
   if (!BuildCreationScript({SchemaFragment{"frag.sql", text}}, syntax, &script, error))
      return "<refused>";
   return script;
}

// One fragment that must be refused; the text in what only tells a reader which case it is, and no
// test compares it.
struct RefusedFragment
{
   const char *what;
   const char *text;
   const char *expectedError; // "<fragment>:<line>: " and the start of the reason
};

const RefusedFragment s_refused[] = {
    {"no line end after the last statement", "CREATE TABLE t (a integer);", "frag.sql:1: the last line has no line end"},
    {"empty fragment", "", "frag.sql:1: the fragment is empty"},
    {"line comment", "CREATE TABLE t (\n   a integer -- counter\n);\n", "frag.sql:2: comments are not understood"},
    {"line comment holding a quote", "-- it's\nCREATE TABLE t (a integer);\n", "frag.sql:1: comments are not understood"},
    {"block comment", "/* t; */\nCREATE TABLE t (a integer);\n", "frag.sql:1: comments are not understood"},
    {"trigger body", "CREATE TABLE t (a integer);\nCREATE TRIGGER t_ins AFTER INSERT ON t\nBEGIN\n   UPDATE t SET a=1;\nEND;\n",
     "frag.sql:2: trigger bodies are cut"},
    {"routine body with END and no slash line", "CREATE OR REPLACE PROCEDURE p AS\nBEGIN\n   NULL;\nEND;\n",
     "frag.sql:1: a routine body containing END must be followed by a line holding only \"/\""},
    {"slash sharing its line", "CREATE OR REPLACE PROCEDURE p AS\nBEGIN\n   NULL;\nEND; /\n",
     "frag.sql:4: the \"/\" that closes a routine body must stand alone"},
    {"routine body never closed", "CREATE FUNCTION f() RETURNS integer AS $$ SELECT 1; $$;\n",
     "frag.sql:1: the routine body is never closed"},
    {"unknown macro", "CREATE TABLE t (\n   a $SQL:TEXTX\n);\n", "frag.sql:2: unknown macro \"$SQL:TEXTX\""},
    {"quote never closed", "INSERT INTO t (a) VALUES ('it);\n", "frag.sql:1: quoted text is never closed"},
    {"statement without terminator", "CREATE TABLE t (a integer);\nCREATE TABLE u (\n   b integer)\n",
     "frag.sql:2: the statement does not end with \";\""},
    {"second statement on the terminator's line", "CREATE TABLE t (a integer); CREATE TABLE u (b integer);\n",
     "frag.sql:1: text after \";\" on the same line"},
    {"empty statement", "CREATE TABLE t (a integer);\n;\n", "frag.sql:2: empty statement"},
};

class RefusedFragmentTest : public testing::TestWithParam<RefusedFragment>
{
};

TEST_P(RefusedFragmentTest, IsRefusedWithItsLine)
{
   std::string error;
   EXPECT_EQ(Build(GetParam().text, DB_SYNTAX_SQLITE, &error), "<refused>");
   // rfind with position 0 can match only at the start, so this is a prefix test: the entries may
   // leave out the rest of a reason but not the fragment name or line.
   EXPECT_EQ(error.rfind(GetParam().expectedError, 0), 0u) << "error: " << error;
}

// Test names may hold only letters, digits and underscores, so the index is used and not the
// description with its blanks: the first entry is Case0.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedFragmentTest, testing::ValuesIn(s_refused),
                         [](const testing::TestParamInfo<RefusedFragment> &info) { return "Case" + std::to_string(info.index); });

// One fragment with its exact output in both dialects.
struct AcceptedFragment
{
   const char *what;
   const char *text;
   const char *sqlite;
   const char *pgsql;
   // How many pieces SplitSQLBatch must cut the SQLite output into.
   size_t statements;
};

// In the quoted case the ";" and "--" would end or refuse the statement if they stood outside the
// literal. In the routine case the two ";" of the body stay in one statement, closed by "/", and
// the table after it makes the count 2.
const AcceptedFragment s_accepted[] = {
    {"type macros", "CREATE TABLE t (\n   a $SQL:TEXT null,\n   b $SQL:TXT4K,\n   c $SQL:INT64,\n   d $SQL:BLOB,\n   e $SQL:DOUBLE\n);\n",
     "CREATE TABLE t (\n   a varchar null,\n   b varchar(4000),\n   c bigint,\n   d blob,\n   e double\n);\n",
     "CREATE TABLE t (\n   a text null,\n   b varchar(4000),\n   c bigint,\n   d bytea,\n   e double precision\n);\n", 1},
    {"dialect name", "INSERT INTO metadata (var_name,var_value) VALUES ('Syntax',$SQL:SYNTAX);\n",
     "INSERT INTO metadata (var_name,var_value) VALUES ('Syntax','SQLITE');\n",
     "INSERT INTO metadata (var_name,var_value) VALUES ('Syntax','PGSQL');\n", 1},
    {"macros and separators inside quotes stay text", "INSERT INTO t (a) VALUES ('$SQL:TEXT; -- it''s');\n",
     "INSERT INTO t (a) VALUES ('$SQL:TEXT; -- it''s');\n", "INSERT INTO t (a) VALUES ('$SQL:TEXT; -- it''s');\n", 1},
    {"blank lines, indentation and blanks after the terminator", "\n\n   CREATE TABLE t (a integer);  \t\n\nCREATE INDEX i ON t(a);\n",
     "CREATE TABLE t (a integer);\nCREATE INDEX i ON t(a);\n", "CREATE TABLE t (a integer);\nCREATE INDEX i ON t(a);\n", 2},
    {"routine closed by a slash line", "CREATE OR REPLACE PROCEDURE p AS\nBEGIN\n   NULL;\nEND;\n/\nCREATE TABLE t (a integer);\n",
     "CREATE OR REPLACE PROCEDURE p AS\nBEGIN\n   NULL;\nEND;\n/\nCREATE TABLE t (a integer);\n",
     "CREATE OR REPLACE PROCEDURE p AS\nBEGIN\n   NULL;\nEND;\n/\nCREATE TABLE t (a integer);\n", 2},
    {"function closed by its language", "CREATE FUNCTION f() RETURNS integer AS $$ SELECT 1; $$ LANGUAGE sql;\n",
     "CREATE FUNCTION f() RETURNS integer AS $$ SELECT 1; $$ LANGUAGE sql;\n",
     "CREATE FUNCTION f() RETURNS integer AS $$ SELECT 1; $$ LANGUAGE sql;\n", 1},
};

class AcceptedFragmentTest : public testing::TestWithParam<AcceptedFragment>
{
};

// Each accepted fragment must come out in the dialect and be cut by the
// manager's splitter into exactly the statements written.
TEST_P(AcceptedFragmentTest, ComesOutInEachDialect)
{
   std::string error;
   std::string sqlite = Build(GetParam().text, DB_SYNTAX_SQLITE, &error);
   EXPECT_EQ(sqlite, GetParam().sqlite) << error;
   EXPECT_EQ(Build(GetParam().text, DB_SYNTAX_PGSQL, &error), GetParam().pgsql) << error;
   // This ties the scanner to the real splitter: if the two came to disagree on where a statement
   // ends, the counts would differ even though the text is as expected.
   EXPECT_EQ(SplitSQLBatch(sqlite).size(), GetParam().statements);
}

INSTANTIATE_TEST_SUITE_P(Cases, AcceptedFragmentTest, testing::ValuesIn(s_accepted),
                         [](const testing::TestParamInfo<AcceptedFragment> &info) { return "Case" + std::to_string(info.index); });

TEST(CreationScript, FragmentsFollowEachOtherAndRefusalsNameTheFragment)
{
   std::string script, error;
   ASSERT_TRUE(BuildCreationScript({{"a.sql", "CREATE TABLE a (x integer);\n"}, {"b.sql", "CREATE TABLE b (y integer);\n"}},
                                   DB_SYNTAX_PGSQL, &script, &error));
   EXPECT_EQ(script, "CREATE TABLE a (x integer);\nCREATE TABLE b (y integer);\n");

   // The builder appends, so the text of the first call has to go before the string is used again.
   script.clear();
   EXPECT_FALSE(BuildCreationScript({{"a.sql", "CREATE TABLE a (x integer);\n"}, {"b.sql", "\n\nCREATE TABLE b (y $SQL:NONE);\n"}},
                                    DB_SYNTAX_PGSQL, &script, &error));
   EXPECT_EQ(error, "b.sql:3: unknown macro \"$SQL:NONE\"");
}

// The two ways in are checked apart: a type name without a row gives -1, and a syntax code without
// one makes the builder return false before it reads a fragment.
TEST(CreationScript, OnlyScriptTypesWithADialectAreKnown)
{
   EXPECT_EQ(CreationScriptSyntax("sqlite"), DB_SYNTAX_SQLITE);
   EXPECT_EQ(CreationScriptSyntax("pgsql"), DB_SYNTAX_PGSQL);
   EXPECT_EQ(CreationScriptSyntax("oracle"), -1);
   std::string script, error;
   // DB_SYNTAX_ORACLE is a code the library defines, but s_dialects has no row for it, so even a
   // well-formed fragment is refused.
   EXPECT_FALSE(BuildCreationScript({{"a.sql", "CREATE TABLE a (x integer);\n"}}, DB_SYNTAX_ORACLE, &script, &error));
}

} // namespace
