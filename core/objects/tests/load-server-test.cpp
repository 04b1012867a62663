// The object store through the real start-up: orvaned started on the test's
// database shows on its console what the store holds. Runs on SQLite and on
// the PostgreSQL test server.
#include "core-db-environment.h"
#include "orvaned-process.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
class ServerLoadTest : public testing::Test
{
 protected:
   TestFolder m_folder;

   void TearDown() override
   {
      for (const wchar_t *table : {L"object_properties", L"object_custom_attributes", L"acl"})
         ExecuteSQL((std::wstring(L"DELETE FROM ") + table).c_str());
   }

   static std::string databaseSettings()
   {
      ConnectionFacts facts = TestConnectionFacts(CurrentBackend());
      if (CurrentBackend() == Backend::SQLite)
         return "DBDriver = sqlite\nDBName = " + Narrow(facts.database.c_str()) + "\n";
      return "DBDriver = pgsql\nDBServer = " + Narrow(facts.server.c_str()) + "\nDBName = " + Narrow(facts.database.c_str()) +
             "\nDBLogin = " + Narrow(facts.login.c_str()) + "\nDBPassword = \"\"\nDBSchema = ovcore_test_" + std::to_string(getpid()) +
             "\n";
   }

   // Started and ready when the console shows its prompt.
   std::unique_ptr<OrvanedProcess> startServer()
   {
      std::string config = m_folder.writeFile("orvaned.conf", "[server]\n" + databaseSettings() + "LogFile = " + m_folder.path("orvaned.log") +
                                                                   "\nDataDirectory = " + m_folder.path("data") +
                                                                   "\nLocalAdminInterface = no\nCreateCrashDumps = no\n");
      auto server = std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", config, "-D", "1"}, m_folder,
                                                     Environment{std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR});
      EXPECT_TRUE(server->waitForOutput("orvaned: ")) << server->output() << ReadFile(m_folder.path("orvaned.log"));
      return server;
   }

   // What the console printed for the command, up to the next prompt.
   static std::string runCommand(OrvanedProcess &server, const std::string &command)
   {
      size_t start = server.output().size();
      server.sendLine(command);
      server.sendLine("show flags");
      EXPECT_TRUE(server.waitForOutput("AF_SHUTDOWN")) << server.output();
      std::string output = server.output().substr(start);
      return output.substr(0, output.find("orvaned: "));
   }

   void stop(OrvanedProcess &server)
   {
      server.sendLine("down");
      EXPECT_EQ(server.waitForExit(), 0) << server.output() << ReadFile(m_folder.path("orvaned.log"));
   }
};
} // namespace

TEST_F(ServerLoadTest, TheBuiltInRootsExistFromTheFirstStart)
{
   auto server = startServer();
   std::string objects = runCommand(*server, "show objects");
   for (const char *root : {"Object ID 1 \"Entire Network\"", "Object ID 2 \"Infrastructure Services\"", "Object ID 3 \"Templates\"",
                            "Object ID 5 \"Assets\"", "Object ID 6 \"Network Maps\"", "Object ID 7 \"Dashboards\"",
                            "Object ID 9 \"Business Services\""})
      EXPECT_NE(objects.find(root), std::string::npos) << root << " in\n" << objects;
   stop(*server);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM object_properties WHERE object_id IN (1,2,3,5,6,7,9)"), L"7") << "saved at shutdown";
}
