#include "core-db-environment.h"

#include <ovsrvflags.h>
#include <unistd.h>

Backend CurrentBackend()
{
   const char *backend = getenv("ORVANE_TEST_BACKEND");
   return (backend != nullptr && !strcmp(backend, "pgsql")) ? Backend::PostgreSQL : Backend::SQLite;
}

void ExecuteSQL(const wchar_t *sql)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ASSERT_NE(hdb, nullptr);
   EXPECT_TRUE(DBQuery(hdb, sql)) << Narrow(sql);
   DBConnectionPoolReleaseConnection(hdb);
}

std::wstring QueryValue(const wchar_t *sql)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, sql);
   std::wstring value = L"<none>";
   if (result != nullptr && DBGetNumRows(result) > 0)
      value = DBGetFieldAsString(result, 0, 0).cstr();
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return value;
}

namespace
{
class CoreDatabaseEnvironment : public testing::Environment
{
   std::wstring m_schema;

   // PostgreSQL tests share one server with other test programs; a schema of
   // their own keeps the tables apart.
   void createSchema()
   {
      m_schema = L"ovcore_test_" + std::to_wstring(getpid());
      db_handle_t *hdb = ConnectTestDatabase(Backend::PostgreSQL);
      ASSERT_NE(hdb, nullptr);
      ASSERT_TRUE(DBQuery(hdb, (L"CREATE SCHEMA " + m_schema).c_str()));
      DBDisconnect(hdb);
   }

 public:
   void SetUp() override
   {
      Backend backend = CurrentBackend();
      if (backend == Backend::PostgreSQL)
         createSchema();
      db_driver_t *driver = TestDriver(backend);
      ASSERT_NE(driver, nullptr);
      ConnectionFacts facts = TestConnectionFacts(backend);
      ASSERT_TRUE(DBConnectionPoolStartup(driver, facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"", m_schema.c_str(),
                                          1, 4, 60, 3600));
      g_dbSyntax = (backend == Backend::PostgreSQL) ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;

      ExecuteSQL(L"CREATE TABLE config (var_name varchar(127) NOT NULL, var_value varchar(2000), is_visible integer NOT NULL DEFAULT 1, "
                 L"need_server_restart integer NOT NULL DEFAULT 0, PRIMARY KEY(var_name))");
      ExecuteSQL(L"CREATE TABLE config_clob (var_name varchar(63) NOT NULL, var_value text, PRIMARY KEY(var_name))");
      ExecuteSQL(L"CREATE TABLE metadata (var_name varchar(127) NOT NULL, var_value varchar(255), PRIMARY KEY(var_name))");
      ExecuteSQL(L"CREATE TABLE country_codes (numeric_code varchar(3) NOT NULL, alpha_code varchar(2), alpha3_code varchar(3), "
                 L"name varchar(127), PRIMARY KEY(numeric_code))");
      ExecuteSQL(L"CREATE TABLE currency_codes (numeric_code varchar(3) NOT NULL, alpha_code varchar(3), description varchar(127), "
                 L"exponent integer, PRIMARY KEY(numeric_code))");
   }

   void TearDown() override
   {
      if (!m_schema.empty())
         ExecuteSQL((L"DROP SCHEMA " + m_schema + L" CASCADE").c_str());
      DBConnectionPoolShutdown();
   }
};

testing::Environment *const s_environment = testing::AddGlobalTestEnvironment(new CoreDatabaseEnvironment());
} // namespace
