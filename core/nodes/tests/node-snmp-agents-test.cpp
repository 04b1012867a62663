// A node's additional SNMP agents in node_snmp_agents: rows written in clear
// load, a save stores the secrets encrypted under the node's GUID, and the
// node loaded again from the store reads them back. SQLite and the
// PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "snmp-agent-text.h"

#include <ovsecret.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Starts each test with an empty agent table and a node that is already stored, so rows can be
// written for its id by hand and the node can be loaded again later.
class NodeSnmpAgents : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearTables({L"node_snmp_agents"});
      node = Insert(std::make_shared<Node>(L"switch", Address(L"10.5.0.1"), 0));
      // The test loads the node again by its id, so its own row must be in the database, not just
      // the object in memory.
      ASSERT_TRUE(SaveInTransaction(*node));
   }
   void TearDown() override
   {
      node.reset();
      ResetObjectStore();
   }

   // The node's agents as text, by name.
   static std::vector<std::string> Agents(const Node &n)
   {
      std::vector<std::string> agents;
      for (const AdditionalSnmpAgent &agent : n.getAdditionalSnmpAgents())
         agents.push_back(AgentText(agent));
      // Each text begins with the agent's name, so sorting makes the result independent of the
      // order in which the rows are loaded.
      std::sort(agents.begin(), agents.end());
      return agents;
   }

   // Reads the column straight from the table, past the decryption of the node, to show what is
   // really stored.
   std::wstring StoredColumn(const wchar_t *column, const wchar_t *agentName) const
   {
      std::wstring query = std::wstring(L"SELECT ") + column + L" FROM node_snmp_agents WHERE node_id=" + std::to_wstring(node->getId()) +
                           L" AND name='" + agentName + L"'";
      return QueryValue(query.c_str());
   }

   std::shared_ptr<Node> node;
};

bool IsEncrypted(const std::wstring &stored)
{
   // Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
   // test. The empty wide literal turns the joined prefix literal into a wide one.
   return stored.rfind(L"" ENCRYPTED_PASSWORD_PREFIX, 0) == 0;
}
} // namespace

TEST_F(NodeSnmpAgents, RowsInClearLoadAndAreSavedEncryptedUnderTheNodeGuid)
{
   std::wstring id = std::to_wstring(node->getId());
   ExecuteSQL((L"INSERT INTO node_snmp_agents (node_id,name,ip_addr,port,snmp_version,auth_name,auth_password,priv_password,usm_methods,"
               L"context_name) VALUES (" +
               id + L",'ups','10.5.0.7',16100,1,'ups-community','','',0,'')")
                  .c_str());
   // The usm_methods column holds two numbers: 516 is 2 * 256 + 4, and it is read back below as
   // 4/2. The NULL address is shown as "-".
   ExecuteSQL((L"INSERT INTO node_snmp_agents (node_id,name,ip_addr,port,snmp_version,auth_name,auth_password,priv_password,usm_methods,"
               L"context_name) VALUES (" +
               id + L",'sub',NULL,1161,3,'monitor','auth-pass-1','priv-pass-1',516,'vlan-20')")
                  .c_str());
   const std::vector<std::string> expected = {"sub|-|1161|3|3|monitor|auth-pass-1|priv-pass-1|4/2|vlan-20",
                                              "ups|10.5.0.7|16100|1|2|ups-community|||0/0|"};
   PooledConnection hdb;
   ASSERT_TRUE(node->loadAdditionalSnmpAgents(hdb));
   EXPECT_EQ(Agents(*node), expected);
   std::vector<std::string> trapNames;
   for (const std::unique_ptr<SNMP_SecurityContext> &context : node->getAdditionalSnmpSecurityContexts())
      trapNames.push_back(context->getCommunity());
   std::sort(trapNames.begin(), trapNames.end());
   EXPECT_EQ(trapNames, (std::vector<std::string>{"monitor", "ups-community"})) << "traps are checked against every agent";

   ASSERT_TRUE(node->saveAdditionalSnmpAgents(hdb));
   EXPECT_TRUE(IsEncrypted(StoredColumn(L"auth_name", L"ups"))) << "a community is a secret";
   EXPECT_TRUE(IsEncrypted(StoredColumn(L"auth_password", L"sub")));
   EXPECT_TRUE(IsEncrypted(StoredColumn(L"priv_password", L"sub")));
   EXPECT_EQ(StoredColumn(L"auth_name", L"sub"), L"monitor") << "a USM user name is not";
   // An agent without an address must keep NULL through the save instead of getting some address
   // text.
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM node_snmp_agents WHERE ip_addr IS NULL AND node_id=" + id).c_str()), L"1");

   // Empties the store, so the second node is built from the database. The fixture still holds the
   // first one, and its id can still be read.
   ResetObjectStore();
   auto reloaded = std::make_shared<Node>();
   StatementCache cache;
   // The node itself is loaded before its agents: its id selects their rows, and its GUID is
   // needed to decrypt their secrets.
   ASSERT_TRUE(reloaded->loadFromDatabase(hdb, node->getId(), cache.slots));
   ASSERT_TRUE(reloaded->loadAdditionalSnmpAgents(hdb));
   EXPECT_EQ(Agents(*reloaded), expected);

   ASSERT_TRUE(reloaded->saveAdditionalSnmpAgents(hdb));
   // Two rows were loaded and two must remain; a save that just added its rows would leave four.
   EXPECT_EQ(std::stoi(QueryValue((L"SELECT count(*) FROM node_snmp_agents WHERE node_id=" + id).c_str())), 2)
       << "a second save replaces the rows";
}
