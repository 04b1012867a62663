// What the configuration poll's agent probe keeps of the agent: policies no
// template of the node accounts for are removed (the test agent's inventory
// against the node's and its cluster's templates), and the agent's
// configuration files are cached in agent_config_cache, sealed, refreshed
// and read back, also when the probe goes through a tunnel.
#include "agent-link-fixture.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-template.h>
#include <ovcore-nodes-agent-config-cache.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrv-agent-errors.h>

#include <openssl/evp.h>

#include <fstream>

namespace
{
// Creates the policy through a message with name, type and content, and returns the GUID under
// which the agent's inventory has to list it.
uuid AddConfigPolicy(Template &tmpl, const wchar_t *name)
{
   OVCPMessage create;
   create.setField(VID_NAME, name);
   create.setField(VID_POLICY_TYPE, L"AgentConfig");
   create.setFieldFromUtf8String(VID_CONTENT, "A=1");
   return tmpl.updatePolicyFromMessage(create);
}

std::string GuidText(const uuid &guid)
{
   // getUTF8String hands over memory that the caller must free, so the text is copied first.
   char *text = guid.toString().getUTF8String();
   std::string result(text);
   MemFree(text);
   return result;
}

// Computes the hash the cache is expected to store. It covers the text without its terminating
// zero; 16 bytes make 32 digits, and the 33rd character ends the string.
std::wstring MD5Hex(const char *text)
{
   uint8_t hash[16];
   unsigned int size = 0;
   EVP_Digest(text, strlen(text), hash, &size, EVP_md5(), nullptr);
   wchar_t hex[33];
   BinToStrW(hash, 16, hex);
   return hex;
}

// Reads the column straight from the table, so sealed content is seen as it is stored. The column
// name goes into the SQL text as it is, hence callers pass only literals.
std::wstring CacheColumn(const Node &node, AgentConfigType type, const wchar_t *column)
{
   return QueryValue((std::wstring(L"SELECT ") + column + L" FROM agent_config_cache WHERE node_id=" + std::to_wstring(node.getId()) +
                      L" AND config_type=" + std::to_wstring(static_cast<int>(type)))
                         .c_str());
}

std::string CachedText(const Node &node, AgentConfigType type)
{
   std::string content;
   time_t updateTime = 0;
   return ReadAgentConfigCache(node.getId(), type, &content, &updateTime) ? content : "<none>";
}
} // namespace

// The agent reports the same three policies in each case and only the node's parents change. What
// no template above the node accounts for has to be uninstalled.
TEST_F(AgentLinkTest, PoliciesNoTemplateAccountsForAreRemoved)
{
   auto own = Insert(std::make_shared<Template>(L"own"));
   auto clustered = Insert(std::make_shared<Template>(L"clustered"));
   uuid ownPolicy = AddConfigPolicy(*own, L"own-settings");
   uuid clusterPolicy = AddConfigPolicy(*clustered, L"cluster-settings");
   uuid stray = uuid::generate();
   struct Case
   {
      const char *name;
      bool underOwnTemplate;
      bool inCluster;
      bool inventoryAnswered;
      // The three reported policies less those accounted for: two templates leave 1, one leaves 2,
      // none leaves 3. Without an inventory nothing may be removed, since unknown is not the same
      // as empty.
      size_t removals;
   };
   const Case cases[] = {
       {"own and cluster templates", true, true, true, 1},
       {"own template only", true, false, true, 2},
       {"no parents", false, false, true, 3},
       {"no inventory", true, true, false, 0},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      TestAgentConfig config;
      config.options["policyGuids"] = GuidText(ownPolicy) + "," + GuidText(clusterPolicy) + "," + GuidText(stray);
      // The agent then answers the inventory request as an unknown command.
      if (!c.inventoryAnswered)
         config.unknownCommands = {CMD_GET_POLICY_INVENTORY};
      TestAgent agent(config);
      ASSERT_TRUE(agent.start());
      auto node = agentNode(agent.port(), 0);
      if (c.underOwnTemplate)
         NetObj::linkObjects(own, node);
      if (c.inCluster)
      {
         auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
         // The template sits above the cluster, not above the node, so its policy counts only if
         // the search goes through the cluster.
         NetObj::linkObjects(clustered, cluster);
         NetObj::linkObjects(cluster, node);
      }
      std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
      ASSERT_NE(connection, nullptr);
      node->checkAgentPolicyBinding(connection);

      // Removals and deployments of a node run in order under its key: once
      // a task queued after them has run, all of them have.
      bool drained = false;
      // Must be the very key that the removal tasks use. Under another key the marker could run
      // before them and the count would be read too early.
      wchar_t key[64];
      swprintf(key, 64, L"AgentPolicyDeployment_%u", node->getId());
      ThreadPoolExecuteSerialized(g_mainThreadPool, key, [&drained] { drained = true; });
      ASSERT_TRUE(WaitUntil([&drained] { return drained; }));
      EXPECT_EQ(agent.countReceived(CMD_UNINSTALL_AGENT_POLICY), c.removals);
      // Only a single removal can be identified by the last message. It must be the stray policy,
      // the one that no template holds.
      if (c.removals == 1)
      {
         EXPECT_EQ(agent.lastReceived(CMD_UNINSTALL_AGENT_POLICY)->getFieldAsGUID(VID_GUID), stray);
      }
      EXPECT_EQ((node->getCapabilities() & NC_IS_NEW_POLICY_TYPES) != 0, c.inventoryAnswered) << "the agent's inventory is in the new form";
      if (!c.inventoryAnswered)
      {
         EXPECT_EQ(agent.countReceived(CMD_DEPLOY_AGENT_POLICY), 0u) << "no deployment check without an inventory";
      }
      connection.reset();
      closeTunnel(*node);
      agent.stop();
   }
}

TEST_F(AgentLinkTest, TheConfigurationCacheKeepsTheTextSealedAndRefreshesIt)
{
   ClearTables({L"agent_config_cache"});
   // No agent is needed on this port. The test calls the cache update directly and uses only the
   // node's id.
   auto node = agentNode(4700);
   const char *original = "MasterServers=10.0.0.1\nSharedSecret=s3cret\n";
   node->updateAgentConfigCache(AGENT_CONFIG_MAIN, original);
   std::wstring stored = CacheColumn(*node, AGENT_CONFIG_MAIN, L"content");
   EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u) << "sealed at rest";
   EXPECT_EQ(stored.find(L"s3cret"), std::wstring::npos);
   // The hash is that of the clear text although the content beside it is sealed.
   EXPECT_EQ(CacheColumn(*node, AGENT_CONFIG_MAIN, L"content_hash"), MD5Hex(original));
   EXPECT_EQ(CachedText(*node, AGENT_CONFIG_MAIN), original);

   // Puts the time back to 0, so that a refresh is visible without waiting for the clock to move
   // on.
   ExecuteSQL((L"UPDATE agent_config_cache SET update_time=0 WHERE node_id=" + std::to_wstring(node->getId())).c_str());
   node->updateAgentConfigCache(AGENT_CONFIG_MAIN, original);
   EXPECT_NE(CacheColumn(*node, AGENT_CONFIG_MAIN, L"update_time"), L"0") << "the same text refreshes the time";
   EXPECT_EQ(CacheColumn(*node, AGENT_CONFIG_MAIN, L"content_hash"), MD5Hex(original));

   const char *changed = "MasterServers=10.0.0.2\n";
   node->updateAgentConfigCache(AGENT_CONFIG_MAIN, changed);
   // Null stands for a file that could not be had. It must not create a row, which the count of 1
   // below confirms.
   node->updateAgentConfigCache(AGENT_CONFIG_EFFECTIVE, nullptr);
   EXPECT_EQ(CacheColumn(*node, AGENT_CONFIG_MAIN, L"content_hash"), MD5Hex(changed));
   EXPECT_EQ(CachedText(*node, AGENT_CONFIG_MAIN), changed);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM agent_config_cache"), L"1") << "one row per node and type; null stores nothing";

   // Written by hand without the "ovenc1:" prefix, so the reader has to return the content as it
   // stands. The hash 'x' does not match the content either, and the read succeeds all the same.
   ExecuteSQL((L"INSERT INTO agent_config_cache (node_id,config_type,update_time,content_hash,content) VALUES (" +
               std::to_wstring(node->getId()) + L",1,5,'x','Plain=1')")
                  .c_str());
   EXPECT_EQ(CachedText(*node, AGENT_CONFIG_EFFECTIVE), "Plain=1") << "a row written in clear still reads";
}

TEST_F(AgentLinkTest, TheAgentProbeCachesTheConfigurationAndChecksPoliciesThroughATunnel)
{
   ClearTables({L"agent_config_cache"});
   // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the six
   // X characters.
   char pattern[] = "/tmp/ovagentconf.XXXXXX";
   std::string folder = mkdtemp(pattern);
   // The temporary stream is closed at the end of the statement, so the file is complete before
   // the agent can read it.
   std::ofstream(folder + "/agent.conf") << "ServerId=7\n";
   TestAgentConfig config;
   config.fileRoot = folder;
   TunnelPeer peer(s_certificate, false, config);
   ASSERT_TRUE(peer.start());
   auto node = agentNode(peer.port(), 2);
   bool plainAllowed = true;
   ASSERT_NE(node->establishReverseAgentTunnel(&plainAllowed), nullptr);
   // Rules out a direct link, so whatever the probe fetches has come through the tunnel opened
   // above.
   node->updateFlags(NF_AGENT_OVER_TUNNEL_ONLY, NF_AGENT_OVER_TUNNEL_ONLY);

   node->confPollAgent();
   EXPECT_EQ(CachedText(*node, AGENT_CONFIG_MAIN), "ServerId=7\n");
   // The agent has one configuration file, so the main and the effective configuration are the
   // same text, cached under two types.
   EXPECT_EQ(CachedText(*node, AGENT_CONFIG_EFFECTIVE), "ServerId=7\n");
   EXPECT_EQ(peer.agent.countReceived(CMD_GET_POLICY_INVENTORY), 1u) << "policy binding runs once the server id is set";
   std::system(("rm -rf " + folder).c_str());
}
