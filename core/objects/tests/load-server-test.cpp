// The object store through the real start-up: orvaned started on the test's
// database shows on its console what the store holds, the built-in roots
// from the first start and a tree this process saved. Runs on SQLite and on
// the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "orvaned-process.h"

#include <ovcore-classes-roots.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>

namespace
{
std::string Between(const std::string &text, const std::string &before, const std::string &after)
{
   size_t start = text.find(before);
   if (start == std::string::npos)
      return "<missing>";
   start += before.size();
   return text.substr(start, text.find(after, start) - start);
}

// Parents are linked in the order the load meets them.
std::multiset<std::string> SortedIds(const std::string &list)
{
   std::istringstream in(list);
   return std::multiset<std::string>(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
}

class ServerLoadTest : public testing::Test
{
 protected:
   TestFolder m_folder;

   void TearDown() override
   {
      ResetObjectStore();
      ClearTables(
          {L"object_properties", L"object_custom_attributes", L"acl", L"object_containers", L"container_members", L"subnets", L"nsmap"});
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

TEST_F(ServerLoadTest, ATreeSavedByOneProcessIsWhatTheServerShowsAfterItsStartUp)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   InitObjects();
   auto servers = Insert(std::make_shared<Container>(L"Servers"));
   NetObj::linkObjects(g_infrastructureServiceRoot, servers);
   auto linux = Insert(std::make_shared<Container>(L"Linux"));
   NetObj::linkObjects(servers, linux);
   NetObj::linkObjects(g_templateRoot, linux);
   InetAddress network = Address(L"10.1.0.0");
   network.setMaskBits(16);
   auto lan = Insert(std::make_shared<Subnet>(L"lan", network, 0));
   NetObj::linkObjects(g_entireNetwork, lan);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveObjects(hdb, -1, true);
   DBConnectionPoolReleaseConnection(hdb);

   auto server = startServer();
   std::string objects = runCommand(*server, "show objects");
   for (const std::shared_ptr<NetObj> &object :
        std::initializer_list<std::shared_ptr<NetObj>>{g_entireNetwork, g_infrastructureServiceRoot, g_templateRoot, servers, linux, lan})
   {
      std::string header = "Object ID " + std::to_string(object->getId()) + " \"" + Narrow(object->getName()) + "\"";
      size_t start = objects.find(header);
      ASSERT_NE(start, std::string::npos) << header << " in\n" << objects;
      std::string dump = objects.substr(start, objects.find("Object ID", start + header.size()) - start);
      EXPECT_NE(dump.find(std::string("Class=") + Narrow(object->getObjectClassNameW()) + " "), std::string::npos) << dump;
      EXPECT_EQ(SortedIds(Between(dump, "Parents: <", ">")), SortedIds(Narrow(object->dbgGetParentList().cstr()))) << dump;
      std::multiset<std::string> children = SortedIds(Between(dump, "Children: <", ">"));
      std::multiset<std::string> savedChildren = SortedIds(Narrow(object->dbgGetChildList().cstr()));
      if (object == g_infrastructureServiceRoot)
      {
         // The start-up adds the server's own node below it.
         EXPECT_EQ(children.size(), savedChildren.size() + 1) << dump;
         EXPECT_TRUE(std::includes(children.begin(), children.end(), savedChildren.begin(), savedChildren.end())) << dump;
         continue;
      }
      if (object == g_entireNetwork)
      {
         // The server's own node's first configuration poll adds the
         // subnets of its addresses.
         EXPECT_TRUE(std::includes(children.begin(), children.end(), savedChildren.begin(), savedChildren.end())) << dump;
         continue;
      }
      EXPECT_EQ(children, savedChildren) << dump;
      EXPECT_NE(dump.find("IsModified=0"), std::string::npos) << dump;
   }
   EXPECT_NE(objects.find("IP address..........: 10.1.0.0/16"), std::string::npos) << objects;
   stop(*server);
}
