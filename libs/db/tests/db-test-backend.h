// The database engines every parameterised test runs against: a fresh SQLite
// file and the PostgreSQL server that CTest starts (its facts arrive in the
// file named by ORVANE_TEST_PG_ENV). A missing PostgreSQL server fails the
// PostgreSQL cases; it never skips them.
#pragma once

#include <gtest/gtest.h>
#include <ovdb.h>
#include <ovunicode.h>
#include <map>
#include <string>
#include <vector>

inline std::string Narrow(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string result = (utf8 != nullptr) ? utf8 : "";
   MemFree(utf8);
   return result;
}

enum class Backend
{
   SQLite,
   PostgreSQL
};

struct RecordedEvent
{
   uint32_t code;
   std::wstring query;
   bool connectionLost;
};

// Events the drivers reported since the last clear; safe from any thread.
std::vector<RecordedEvent> TakeRecordedEvents();

// Facts of the PostgreSQL test server (ORVANE_TEST_PG_HOST, _PORT, _USER,
// _DATABASE); empty when ORVANE_TEST_PG_ENV names no started server.
std::map<std::string, std::string> PostgresFacts();

db_driver_t *TestDriver(Backend backend);
// A new empty SQLite database file (mode 0600) in a new folder under /tmp
// named from the prefix, removed when the test process ends; its path.
std::string CreateSQLiteFile(const std::string &folderPrefix);
// The number in the first cell of the query's result; -1 when it fails.
int SelectCount(db_handle_t *db, const wchar_t *sql);
// Connection facts for DBConnect / DBConnectionPoolStartup.
struct ConnectionFacts
{
   std::wstring server, database, login;
};
ConnectionFacts TestConnectionFacts(Backend backend);
db_handle_t *ConnectTestDatabase(Backend backend);

// A database no other test program sees: a new SQLite file, or on
// PostgreSQL the named schema, dropped and created afresh.
db_handle_t *ConnectPrivateTestDatabase(Backend backend, const wchar_t *postgresSchema);

std::string BackendName(const testing::TestParamInfo<Backend> &info);

// Same SQL text on both engines except for the few types that differ.
const wchar_t *BinaryType(Backend backend);

class DatabaseTest : public testing::TestWithParam<Backend>
{
protected:
   db_handle_t *m_db = nullptr;

   void SetUp() override;
   void TearDown() override;
   void exec(const wchar_t *sql) { ASSERT_TRUE(DBQuery(m_db, sql)) << "SQL: " << Narrow(sql); }
   int count(const wchar_t *sql);
   bool isPostgres() const { return GetParam() == Backend::PostgreSQL; }
};

// A PostgreSQL session and a second one that ends the first one's backend
// (terminateSession), as a server restart or an administrator would.
class PostgreSQLSessionTest : public testing::Test
{
protected:
   db_handle_t *m_db = nullptr;
   db_handle_t *m_admin = nullptr;

   void SetUp() override;
   void TearDown() override;
   void terminateSession();
};

#define INSTANTIATE_FOR_ALL_BACKENDS(suite) \
   INSTANTIATE_TEST_SUITE_P(Engines, suite, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName)
