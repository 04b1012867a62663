// SQLQuery on the test database: values bound with their own width and
// sign or as their text, never pasted into the statement, one "SYSCFG"
// audit record whether the statement ran or not, the right it asks, and the
// environments that do not offer it at all.
#include "audit-recorder.h"
#include "core-db-environment.h"
#include "netobj-script-fixture.h"
#include "system-rights-user.h"

#include <ovcore-script-env-client-session.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>
#include <ovsl-compiler.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The result as text, or "error <code>", of a script run where SQL is offered.
std::wstring RunWithSql(const wchar_t *source, OVSL_SecurityContext *context)
{
   std::unique_ptr<OVSL_SecurityContext> owned(context);
   OVSL_CompilationDiagnostic diagnostic;
   String text(source);
   char *utf8 = text.getUTF8String();
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(utf8, new OVSL_ServerEnv(true), &diagnostic));
   MemFree(utf8);
   EXPECT_NE(vm, nullptr) << diagnostic.errorText.cstr();
   if (vm == nullptr)
      return L"";
   if (owned != nullptr)
      vm->setSecurityContext(owned.release());
   if (!vm->run())
      return L"error " + std::to_wstring(vm->getErrorCode());
   return vm->getResult()->getValueAsCString();
}

// The rows of the test table as "big|text;" in the order of their values; "no table" when it is gone.
std::wstring TableRows()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *rows = DBSelect(hdb, L"SELECT big_value,text_value FROM script_sql_rows ORDER BY big_value");
   std::wstring text = (rows != nullptr) ? L"" : L"no table";
   for (int i = 0; (rows != nullptr) && (i < DBGetNumRows(rows)); i++)
   {
      wchar_t value[64];
      text += std::to_wstring(DBGetFieldInt64(rows, i, 0)) + L"|" + DBGetField(rows, i, 1, value, 64) + L";";
   }
   DBFreeResult(rows);
   DBConnectionPoolReleaseConnection(hdb);
   return text;
}

class SQLQueryFunction : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      EXPECT_EQ(RunWithSql(L"return SQLQuery('CREATE TABLE script_sql_rows (big_value bigint not null, text_value varchar(63))');", nullptr),
                L"true");
   }
   void TearDown() override
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      DBQuery(hdb, L"DROP TABLE script_sql_rows");
      DBConnectionPoolReleaseConnection(hdb);
      NetObjScriptTest::TearDown();
   }

   // A user whose one system right is the server console, which SQL statements ask.
   static uint32_t ConsoleUser()
   {
      static uint32_t id = CreateUserWithSystemRights(L"script-sql-user", SYSTEM_ACCESS_SERVER_CONSOLE);
      return id;
   }
};
} // namespace

// A uint64 beyond 32 bits keeps its value; a real goes in as its text, and a quote in a bound
// text stays data.
TEST_F(SQLQueryFunction, ValuesAreBoundNeverPasted)
{
   EXPECT_EQ(RunWithSql(L"return SQLQuery('INSERT INTO script_sql_rows (big_value,text_value) VALUES (?,?)', 5000000000UL, 2.5);",
                        nullptr),
             L"true");
   EXPECT_EQ(RunWithSql(L"return SQLQuery('INSERT INTO script_sql_rows (big_value,text_value) VALUES (?,?)', -7, \"x'); DROP TABLE "
                        L"script_sql_rows; --\");",
                        nullptr),
             L"true");
   EXPECT_EQ(RunWithSql(L"return SQLQuery(\"INSERT INTO script_sql_rows (big_value,text_value) VALUES (9,'literal')\");", nullptr),
             L"true");
   EXPECT_EQ(TableRows(), L"-7|x'); DROP TABLE script_sql_rows; --;9|literal;5000000000|2.5;");
   EXPECT_EQ(RunWithSql(L"return SQLQuery('SELECT big_value FROM script_sql_rows');", nullptr), L"true");
}

TEST_F(SQLQueryFunction, EveryStatementIsAuditedAndTheRightIsAskedFirst)
{
   {
      AuditRecorder recorder;
      EXPECT_EQ(RunWithSql(L"return SQLQuery('DELETE FROM script_sql_rows WHERE big_value=?', 1);",
                           new OVSL_UserSecurityContext(ConsoleUser(), L"test", 0)),
                L"true");
      EXPECT_EQ(RunWithSql(L"return SQLQuery('DELETE FROM no_such_table_here');", new OVSL_UserSecurityContext(ConsoleUser(), L"test", 0)),
                L"false");
      std::vector<std::shared_ptr<OVCPMessage>> records = recorder.records();
      ASSERT_EQ(records.size(), 2u) << recorder.dump();
      std::wstring user = std::to_wstring(ConsoleUser());
      EXPECT_EQ(AuditRecorder::line(*records[0]), L"[SYSCFG] success user " + user + L": SQL query executed by script");
      EXPECT_EQ(AuditRecorder::line(*records[1]), L"[SYSCFG] failure user " + user + L": SQL query executed by script");
   }
   {
      AuditRecorder recorder;
      EXPECT_EQ(RunWithSql(L"return SQLQuery('DROP TABLE script_sql_rows');", new OVSL_UserSecurityContext(s_viewer, L"test", 0)), L"false");
      EXPECT_TRUE(recorder.records().empty()) << recorder.dump();
   }
   EXPECT_EQ(RunWithSql(L"return SQLQuery();", nullptr), L"error 12");
   EXPECT_EQ(RunWithSql(L"return SQLQuery(%(1));", nullptr), L"error 17");
   EXPECT_EQ(TableRows(), L"");
}

// Library scripts and hooks run in the plain server environment, client scripts in the
// session's own.
TEST_F(SQLQueryFunction, AbsentWhereverItIsNotAskedFor)
{
   OVCPMessage message;
   OVSL_ClientSessionEnv session([](const OVCPMessage &) {}, &message);
   OVSL_ServerEnv library;
   for (const OVSL_Environment *env : {static_cast<const OVSL_Environment *>(&session), static_cast<const OVSL_Environment *>(&library)})
      EXPECT_EQ(env->findFunction(OVSL_Identifier("SQLQuery")), nullptr);
   EXPECT_EQ(Run(L"return SQLQuery('DROP TABLE script_sql_rows');", node), L"error " + std::to_wstring(OVSL_ERR_NO_FUNCTION));
   EXPECT_EQ(TableRows(), L"");
}
