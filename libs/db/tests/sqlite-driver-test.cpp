#include "db-test-backend.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
db_handle_t *Connect(const std::string &file, wchar_t *error)
{
   return DBConnect(TestDriver(Backend::SQLite), L"", String(file.c_str()).cstr(), L"", L"", nullptr, error);
}

unsigned Mode(const std::string &file)
{
   struct stat st;
   return (stat(file.c_str(), &st) == 0) ? (st.st_mode & 0777) : 0;
}

// A mistyped path must not become an empty database that later fails as
// "no schema"; the database manager creates the file when it initialises.
TEST(SQLiteFileTest, MissingFileIsNotCreated)
{
   std::string file = CreateSQLiteFile("/tmp/ovdb-sqlite-missing.XXXXXX");
   ASSERT_EQ(unlink(file.c_str()), 0);
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   EXPECT_EQ(Connect(file, error), nullptr);
   EXPECT_NE(error[0], 0);
   EXPECT_NE(access(file.c_str(), F_OK), 0);
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

// The journal files hold the same rows as the database, so they keep its mode.
TEST(SQLiteFileTest, JournalFilesTakeTheModeOfTheDatabaseFile)
{
   std::string file = CreateSQLiteFile("/tmp/ovdb-sqlite-journal.XXXXXX");
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *db = Connect(file, error);
   ASSERT_NE(db, nullptr) << Narrow(error);
   EXPECT_TRUE(DBQuery(db, L"CREATE TABLE t (id integer)"));
   EXPECT_TRUE(DBQuery(db, L"INSERT INTO t VALUES (1)"));
   EXPECT_EQ(Mode(file + "-wal"), 0600u);
   EXPECT_EQ(Mode(file + "-shm"), 0600u);
   DBDisconnect(db);
   std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
} // namespace
