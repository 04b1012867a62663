// The database of the core's tests: a pool on a fresh SQLite file or on a schema of its own in the
// PostgreSQL test server, filled by the creation script, and the SQL helpers the tests share.
#include "core-db-environment.h"

#include "../ha-config.h"

#include <ovcore-events-templates.h>
#include <ovcore-kernel-ids.h>

#include <ovuuid.h>

#include <ovconfig.h>
#include <ovdbmgr.h>

#include <fstream>
#include <ovsrvflags.h>
#include <sstream>
#include <unistd.h>
#include <vector>

// Only the exact text "pgsql" selects PostgreSQL; an unset variable or any other text means
// SQLite. The environment is read on each call, so the variable has to keep its value for the
// whole run.
Backend CurrentBackend()
{
   const char *backend = getenv("ORVANE_TEST_BACKEND");
   return (backend != nullptr && !strcmp(backend, "pgsql")) ? Backend::PostgreSQL : Backend::SQLite;
}

// A failed ASSERT leaves this function only, and the caller goes on. The checks made while the
// connection is held are EXPECTs, so a failing statement still reaches the release.
void ExecuteSQL(const wchar_t *sql)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ASSERT_NE(hdb, nullptr);
   if (CurrentBackend() == Backend::SQLite)
   {
      db_result_t *schema = DBSelect(hdb, L"SELECT count(*) FROM sqlite_master");
      EXPECT_NE(schema, nullptr);
      if (schema != nullptr)
         DBFreeResult(schema);
   }
   EXPECT_TRUE(DBQuery(hdb, sql)) << Narrow(sql);
   DBConnectionPoolReleaseConnection(hdb);
}

void ClearTables(std::initializer_list<const wchar_t *> tables)
{
   for (const wchar_t *table : tables)
      ExecuteSQL((std::wstring(L"DELETE FROM ") + table).c_str());
}

// Connections are kept until the pool has had none to give for 200 ms. Returning each one straight
// away could hand the same connection out again and leave others without the statement.
void OnEveryPooledConnection(const std::wstring &sql)
{
   std::vector<db_handle_t *> taken;
   for (db_handle_t *hdb = DBConnectionPoolAcquireConnectionWithin(200); hdb != nullptr; hdb = DBConnectionPoolAcquireConnectionWithin(200))
   {
      EXPECT_TRUE(DBQuery(hdb, sql.c_str())) << Narrow(sql.c_str());
      taken.push_back(hdb);
   }
   for (db_handle_t *hdb : taken)
      DBConnectionPoolReleaseConnection(hdb);
}

static std::wstring SingleValue(db_handle_t *hdb, const wchar_t *sql)
{
   db_result_t *result = DBSelect(hdb, sql);
   std::wstring value = L"<none>";
   if (result != nullptr && DBGetNumRows(result) > 0)
      value = DBGetFieldAsString(result, 0, 0).cstr();
   if (result != nullptr)
      DBFreeResult(result);
   return value;
}

std::wstring QueryValue(const wchar_t *sql)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   std::wstring value = SingleValue(hdb, sql);
   DBConnectionPoolReleaseConnection(hdb);
   return value;
}

// PostgreSQL tests share one server with other test programs; a schema of
// their own keeps the tables apart.
static std::wstring TestSchema()
{
   // The process id keeps the name apart from those of other running test programs and gives the
   // same name on each call within this one, as the reconnecting code below needs.
   return (CurrentBackend() == Backend::PostgreSQL) ? L"ovcore_test_" + std::to_wstring(getpid()) : L"";
}

std::wstring QueryCommittedValue(const wchar_t *sql)
{
   Backend backend = CurrentBackend();
   ConnectionFacts facts = TestConnectionFacts(backend);
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *hdb = DBConnect(TestDriver(backend), facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"",
                                TestSchema().c_str(), error);
   // An EXPECT with a return of its own, because a fatal assertion cannot be used in a function
   // that returns a value.
   EXPECT_NE(hdb, nullptr) << Narrow(error);
   if (hdb == nullptr)
      return L"<no connection>";
   std::wstring value = SingleValue(hdb, sql);
   DBDisconnect(hdb);
   return value;
}

void DefineEventTemplates(std::initializer_list<uint32_t> codes, uint32_t flags)
{
   for (uint32_t code : codes)
   {
      // Code 100001, for example, gets the name TEST_EVENT_100001, with a newly generated guid for
      // each row.
      std::wstring sql = L"INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) VALUES (" + std::to_wstring(code) +
                         L",'TEST_EVENT_" + std::to_wstring(code) + L"',0," + std::to_wstring(flags) + L",'Test event','" +
                         std::wstring(uuid::generate().toString().cstr()) + L"')";
      ExecuteSQL(sql.c_str());
   }
   // The rows alone do not reach the templates held in memory, so they are loaded again once the
   // last one is in.
   ReloadEvents();
}

static void StartPool(const ConnectionFacts &facts, const std::wstring &schema)
{
   // The maximum of 4 connections is the figure that the comment on ExhaustedPool gives; change
   // both together.
   ASSERT_TRUE(DBConnectionPoolStartup(TestDriver(CurrentBackend()), facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"",
                                       schema.c_str(), 1, 4, 60, 3600));
}

PoolOnOtherDatabase::PoolOnOtherDatabase(const std::wstring &database)
{
   ConnectionFacts facts = TestConnectionFacts(CurrentBackend());
   facts.database = database;
   // The running pool has to end before one with other connection facts can take its place; the
   // destructor keeps the same order.
   DBConnectionPoolShutdown();
   StartPool(facts, L"");
}

PoolOnOtherDatabase::~PoolOnOtherDatabase()
{
   DBConnectionPoolShutdown();
   // Nothing was saved by the constructor: the facts and the schema name are worked out again and
   // come out the same within one process.
   StartPool(TestConnectionFacts(CurrentBackend()), TestSchema());
}

namespace
{
// GoogleTest calls SetUp once before the first test and TearDown once after the last, so the tests
// of a program share one database and see the rows left by earlier ones.
class CoreDatabaseEnvironment : public testing::Environment
{
   // Filled only on PostgreSQL. TearDown takes an empty name to mean that there is no schema to
   // drop.
   std::wstring m_schema;

   void createSchema()
   {
      m_schema = TestSchema();
      // Uses a connection outside the pool, because the pool is started with this schema and so
      // comes after it.
      db_handle_t *hdb = ConnectTestDatabase(Backend::PostgreSQL);
      ASSERT_NE(hdb, nullptr);
      ASSERT_TRUE(DBQuery(hdb, (L"CREATE SCHEMA " + m_schema).c_str()));
      DBDisconnect(hdb);
   }

   // Statements run one at a time through ExecuteSQL, so a failing one is reported with its text
   // and the rest are still tried.
   static void RunCreationScript(Backend backend)
   {
      std::string file = std::string(SCHEMA_SCRIPT_DIR) + ((backend == Backend::PostgreSQL) ? "/dbinit_pgsql.sql" : "/dbinit_sqlite.sql");
      std::ifstream in(file);
      ASSERT_TRUE(in.good()) << "no creation script " << file;
      std::stringstream text;
      text << in.rdbuf();
      for (const std::string &statement : SplitSQLBatch(text.str()))
         ExecuteSQL(String(statement.c_str()).cstr());
   }

 public:
   void SetUp() override
   {
      Backend backend = CurrentBackend();
      if (backend == Backend::PostgreSQL)
         createSchema();
      ASSERT_NE(TestDriver(backend), nullptr);
      StartPool(TestConnectionFacts(backend), m_schema);
      // The dialect and the merge flag are set as soon as the pool is up, before kernel code such
      // as the template loader runs against the database.
      g_dbSyntax = (backend == Backend::PostgreSQL) ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      // As the start-up finds it on the test server's PostgreSQL 15.
      SetServerFlag(AF_DB_SUPPORTS_MERGE, backend == Backend::PostgreSQL);

      RunCreationScript(backend);
      // Events are posted only with a template; the script seeds the system ones.
      ASSERT_TRUE(LoadEventTemplates());
   }

   void TearDown() override
   {
      // Dropping the schema still needs a pooled connection, so the pool is shut down last.
      ShutdownIdTable();
      if (!m_schema.empty())
         ExecuteSQL((L"DROP SCHEMA " + m_schema + L" CASCADE").c_str());
      DBConnectionPoolShutdown();
   }
};

// GoogleTest takes ownership of the environment and deletes it. Registration happens while globals
// are initialised, before the tests run.
testing::Environment *const s_environment = testing::AddGlobalTestEnvironment(new CoreDatabaseEnvironment());
} // namespace

void LoadClusterMode(bool on)
{
   Config file;
   std::string text = on ? "[CLUSTER]\nClusterMode = yes\n" : "";
   ASSERT_TRUE(file.loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, false));
   // The dialect in use is kept and put back after the check, since SQL built later must again
   // suit the engine that is really connected.
   int syntax = g_dbSyntax;
   g_dbSyntax = DB_SYNTAX_PGSQL;
   ASSERT_TRUE(HALoadConfigFrom(file));
   g_dbSyntax = syntax;
}
