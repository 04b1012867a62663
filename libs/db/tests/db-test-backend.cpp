// The database tests' engines: drivers loaded once, fresh SQLite files and PostgreSQL
// connections from the test server's facts, and the driver events recorded for the tests.
#include "db-test-backend.h"
#include "env-file.h"
#include "temp-folder.h"
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

// Gives the tests their drivers, connections and recorded driver events. TestDriver loads a driver
// with RecordEvent as its handler, so events from all its connections gather in one list until
// TakeRecordedEvents empties it. TestConnectionFacts says where each engine is, and
// ConnectTestDatabase joins driver and facts into an open handle. The fixtures open their handles
// in SetUp and close them in TearDown. Because the event list is shared, a test clears it before
// the step it wants to observe.
static std::mutex s_eventLock;
// Touched only with s_eventLock held.
static std::vector<RecordedEvent> s_events;

static void RecordEvent(uint32_t code, const wchar_t *query, const wchar_t *errorText, bool connectionLost, void *context)
{
   std::lock_guard<std::mutex> lock(s_eventLock);
   // A null query becomes an empty string, since a wstring cannot be built from a null pointer.
   // The error text is not kept.
   s_events.push_back(RecordedEvent{code, (query != nullptr) ? query : L"", connectionLost});
}

std::vector<RecordedEvent> TakeRecordedEvents()
{
   std::lock_guard<std::mutex> lock(s_eventLock);
   // Moving the list out leaves it empty, so one call both reads and clears. The lock is held
   // until the returned vector has been built.
   return std::move(s_events);
}

std::map<std::string, std::string> PostgresFacts()
{
   return ReadPeerEnvironment("ORVANE_TEST_PG_ENV");
}

static std::wstring Wide(const std::string &s)
{
   return std::wstring(String(s.c_str()).cstr());
}

// The driver opens only existing files; an empty file is a new database.
std::string CreateSQLiteFile(const std::string &folderPrefix)
{
   std::string path = ProcessTempFolder(folderPrefix) + "/test.db";
   // O_EXCL makes the open fail when the file is already there, so a test cannot quietly pick up
   // old data.
   int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
   EXPECT_NE(fd, -1) << path;
   close(fd);
   return path;
}

static std::string SQLiteFile()
{
   // Made at the first call and then shared by the whole process: tables left by one test are
   // still there for the next one that uses this file.
   static std::string path = CreateSQLiteFile("ovdb-test");
   return path;
}

ConnectionFacts TestConnectionFacts(Backend backend)
{
   if (backend == Backend::SQLite)
      return ConnectionFacts{L"", Wide(SQLiteFile()), L""};
   auto facts = PostgresFacts();
   // A missing key reads as an empty string. Without this check the server would become ":", which
   // is not empty, and the callers' test for an empty server would miss it.
   if (facts["ORVANE_TEST_PG_PORT"].empty())
      return ConnectionFacts{};
   // Host and port travel in one string: "localhost" and "5433" give "localhost:5433".
   return ConnectionFacts{Wide(facts["ORVANE_TEST_PG_HOST"] + ":" + facts["ORVANE_TEST_PG_PORT"]), Wide(facts["ORVANE_TEST_PG_DATABASE"]),
                          Wide(facts["ORVANE_TEST_PG_USER"])};
}

db_driver_t *TestDriver(Backend backend)
{
   // Loaded once for the whole run and never unloaded.
   static auto *drivers = new std::map<Backend, db_driver_t *>();
   // A failed load is stored too, as null, so later calls return null without trying again.
   auto it = drivers->find(backend);
   if (it != drivers->end())
      return it->second;
   DBInit();
   db_driver_t *driver = DBLoadDriver((backend == Backend::SQLite) ? L"sqlite" : L"pgsql", L"", RecordEvent, nullptr);
   (*drivers)[backend] = driver;
   return driver;
}

// Failures are reported with ADD_FAILURE and a null return, because the ASSERT macros work only in
// functions that return void. Callers have to check the handle.
db_handle_t *ConnectTestDatabase(Backend backend)
{
   db_driver_t *driver = TestDriver(backend);
   if (driver == nullptr)
   {
      ADD_FAILURE() << "database driver cannot be loaded";
      return nullptr;
   }
   ConnectionFacts facts = TestConnectionFacts(backend);
   if (backend == Backend::PostgreSQL && facts.server.empty())
   {
      ADD_FAILURE() << "no PostgreSQL test server: ORVANE_TEST_PG_ENV does not name a started server (run through ctest)";
      return nullptr;
   }
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *db = DBConnect(driver, facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"", nullptr, error);
   if (db == nullptr)
      ADD_FAILURE() << "cannot connect: " << Narrow(error);
   return db;
}

db_handle_t *ConnectPrivateTestDatabase(Backend backend, const wchar_t *postgresSchema)
{
   db_driver_t *driver = TestDriver(backend);
   if (driver == nullptr)
   {
      ADD_FAILURE() << "database driver cannot be loaded";
      return nullptr;
   }
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   if (backend == Backend::SQLite)
   {
      // Each call makes another file, so two private databases never share tables; the schema name
      // plays no part here.
      std::wstring path = Wide(CreateSQLiteFile("ovdb-private"));
      db_handle_t *db = DBConnect(driver, L"", path.c_str(), L"", L"", nullptr, error);
      if (db == nullptr)
         ADD_FAILURE() << "cannot open SQLite file: " << Narrow(error);
      return db;
   }

   // A first connection prepares the schema, so that it exists before the connection that names it
   // is opened.
   db_handle_t *setup = ConnectTestDatabase(backend);
   if (setup == nullptr)
      return nullptr;
   // The name goes into the SQL text unquoted, so it has to be a plain identifier.
   std::wstring schema(postgresSchema);
   // CASCADE also removes the tables an earlier run left in the schema.
   DBQuery(setup, (L"DROP SCHEMA IF EXISTS " + schema + L" CASCADE").c_str());
   DBQuery(setup, (L"CREATE SCHEMA " + schema).c_str());
   DBDisconnect(setup);
   ConnectionFacts facts = TestConnectionFacts(backend);
   db_handle_t *db = DBConnect(driver, facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"", schema.c_str(), error);
   if (db == nullptr)
      ADD_FAILURE() << "cannot connect: " << Narrow(error);
   return db;
}

std::string BackendName(const testing::TestParamInfo<Backend> &info)
{
   // GoogleTest accepts only letters, digits and underscores in these names.
   return (info.param == Backend::SQLite) ? "SQLite" : "PostgreSQL";
}

const wchar_t *BinaryType(Backend backend)
{
   return (backend == Backend::SQLite) ? L"blob" : L"bytea";
}

void DatabaseTest::SetUp()
{
   m_db = ConnectTestDatabase(GetParam());
   ASSERT_NE(m_db, nullptr);
   // Drops whatever was recorded up to here, connecting included, so the test body starts with an
   // empty list.
   TakeRecordedEvents();
}

void DatabaseTest::TearDown()
{
   DBDisconnect(m_db);
}

void PostgreSQLSessionTest::SetUp()
{
   m_db = ConnectTestDatabase(Backend::PostgreSQL);
   m_admin = ConnectTestDatabase(Backend::PostgreSQL);
   ASSERT_NE(m_db, nullptr);
   ASSERT_NE(m_admin, nullptr);
}

void PostgreSQLSessionTest::TearDown()
{
   DBDisconnect(m_db);
   DBDisconnect(m_admin);
}

void PostgreSQLSessionTest::terminateSession()
{
   // The session tells its own process id, and the second session ends it. m_db is not used after
   // that, so the test's next statement on it is the one that meets the loss.
   db_result_t *result = DBSelect(m_db, L"SELECT pg_backend_pid()");
   ASSERT_NE(result, nullptr);
   int32_t pid = DBGetFieldInt32(result, 0, 0);
   DBFreeResult(result);
   result = DBSelect(m_admin, String::format(L"SELECT pg_terminate_backend(%d)", pid));
   ASSERT_NE(result, nullptr);
   DBFreeResult(result);
}

int SelectCount(db_handle_t *db, const wchar_t *sql)
{
   db_result_t *result = DBSelect(db, sql);
   // -1 cannot be taken for a row count, so a failed query stays distinct from an empty table,
   // which gives 0.
   if (result == nullptr)
      return -1;
   int n = DBGetFieldInt32(result, 0, 0);
   DBFreeResult(result);
   return n;
}

int DatabaseTest::count(const wchar_t *sql)
{
   return SelectCount(m_db, sql);
}
