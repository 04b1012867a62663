// Fixtures of the database manager support tests: a fresh SQLite file or a
// private schema on the PostgreSQL server CTest starts (facts in the file
// named by ORVANE_TEST_PG_ENV), installed as g_dbHandle with g_dbSyntax set;
// and a pseudo-terminal standing in for standard output and input, so the
// colour sequences and keystroke input run as they do for an operator.
#pragma once

#include <gtest/gtest.h>
#include "ovdbmgr.h"
#include <db-test-backend.h>
#include <string>
#include <thread>

class DBMgrTest : public testing::TestWithParam<Backend>
{
protected:
   void SetUp() override;
   void TearDown() override;
   void exec(const wchar_t *sql) { ASSERT_TRUE(DBQuery(g_dbHandle, sql)) << Narrow(sql); }
   // First cell of the first row as text; "<none>" without rows, "<fail>" on error.
   std::string value(const wchar_t *sql);
   void setSchemaVersion(int major, int minor);
   bool isPostgres() const { return GetParam() == Backend::PostgreSQL; }
};

// Everything written to standard output between construction and take(),
// through a pseudo-terminal; with feedInput, standard input reads from it too.
class TerminalCapture
{
   int m_master = -1;
   int m_savedOut = -1;
   int m_savedIn = -1;
   std::string m_output;
   std::thread m_reader;

public:
   explicit TerminalCapture(bool feedInput = false);
   ~TerminalCapture();
   // Keystrokes as the operator would type them.
   void type(const char *keys);
   std::string take();
};

// Standard input read from a pipe holding the given text, then closed.
class PipedInput
{
   int m_savedIn;

public:
   explicit PipedInput(const char *text);
   ~PipedInput();
};
