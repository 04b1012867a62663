// The PostgreSQL driver's server setting: a host address or the folder of the Unix socket.
#include "db-test-backend.h"

namespace
{
struct ServerForm
{
   const char *name;
   std::string host; // an address, or the folder of the server's Unix socket
   bool overSocket;
};

// A session over a Unix socket has no server address.
TEST(PostgreSQLServerTest, HostMayBeAnAddressOrTheSocketFolder)
{
   auto facts = PostgresFacts();
   ASSERT_FALSE(facts["ORVANE_TEST_PG_SOCKET_DIR"].empty()) << "no PostgreSQL test server (run through ctest)";
   const ServerForm forms[] = {
       {"TCP address", facts["ORVANE_TEST_PG_HOST"], false},
       {"socket folder", facts["ORVANE_TEST_PG_SOCKET_DIR"], true},
   };
   for (const ServerForm &form : forms)
   {
      SCOPED_TRACE(form.name);
      String server((form.host + ":" + facts["ORVANE_TEST_PG_PORT"]).c_str());
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      db_handle_t *hdb = DBConnect(TestDriver(Backend::PostgreSQL), server, String(facts["ORVANE_TEST_PG_DATABASE"].c_str()),
                                   String(facts["ORVANE_TEST_PG_USER"].c_str()), nullptr, nullptr, error);
      ASSERT_NE(hdb, nullptr) << Narrow(error);
      db_result_t *result = DBSelect(hdb, L"SELECT CASE WHEN inet_server_addr() IS NULL THEN 1 ELSE 0 END");
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(DBGetFieldInt32(result, 0, 0), form.overSocket ? 1 : 0);
      DBFreeResult(result);
      DBDisconnect(hdb);
   }
}
} // namespace
