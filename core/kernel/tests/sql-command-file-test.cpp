// SQL command files: every statement runs (semicolons in literals kept, empty ones skipped, a
// failure not stopping the rest, text read as UTF-8), and a missing file fails.
#include "db-test-backend.h"
#include "temp-folder.h"

#include <gtest/gtest.h>
#include <ovcore-config-tools.h>

#include <cstdlib>
#include <fstream>

namespace
{
std::wstring WriteScript(const std::string &text)
{
   std::string path = ProcessTempFolder("ovcore-sql") + "/script.sql";
   std::ofstream(path) << text;
   return std::wstring(String(path.c_str()).cstr());
}

std::wstring Values(db_handle_t *hdb)
{
   std::wstring values;
   db_result_t *result = DBSelect(hdb, L"SELECT v FROM t ORDER BY id");
   for (int i = 0; (result != nullptr) && (i < DBGetNumRows(result)); i++)
      values += std::wstring(DBGetFieldAsString(result, i, 0).cstr()) + L"|";
   if (result != nullptr)
      DBFreeResult(result);
   return values;
}
} // namespace

// Semicolons inside literals stay in them, empty statements are skipped, a
// failing statement does not stop the rest, and text is read as UTF-8.
TEST(SQLCommandFile, RunsEveryStatementOfTheFile)
{
   db_handle_t *hdb = ConnectPrivateTestDatabase(Backend::SQLite, nullptr);
   ASSERT_NE(hdb, nullptr);
   std::wstring script = WriteScript("CREATE TABLE t (id integer, v varchar(20));\n"
                                     "  ;\n"
                                     "INSERT INTO t VALUES (1, 'a;b');\n"
                                     "INSERT INTO no_such_table VALUES (1);\n"
                                     "INSERT INTO t VALUES (2, 'it''s; fine');\n"
                                     "INSERT INTO t VALUES (3, 'Grüße')");
   EXPECT_TRUE(ExecuteSQLCommandFile(script.c_str(), hdb));
   EXPECT_EQ(Values(hdb), L"a;b|it's; fine|Grüße|");
   DBDisconnect(hdb);
}

TEST(SQLCommandFile, FileWithoutStatementsSucceeds)
{
   db_handle_t *hdb = ConnectPrivateTestDatabase(Backend::SQLite, nullptr);
   ASSERT_NE(hdb, nullptr);
   for (const char *text : {"", " ;\n\t; \n"})
      EXPECT_TRUE(ExecuteSQLCommandFile(WriteScript(text).c_str(), hdb)) << '"' << text << '"';
   DBDisconnect(hdb);
}

TEST(SQLCommandFile, MissingFileFails)
{
   db_handle_t *hdb = ConnectPrivateTestDatabase(Backend::SQLite, nullptr);
   ASSERT_NE(hdb, nullptr);
   EXPECT_FALSE(ExecuteSQLCommandFile(L"/nonexistent/script.sql", hdb));
   DBDisconnect(hdb);
}
