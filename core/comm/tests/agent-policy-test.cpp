// Whether a policy goes to a node's agent, decided against the test agent
// on 127.0.0.1: versions, macro expansions by their hash, forced installs,
// types old agents cannot take; and the template's deployments and
// removals queued per node from the agent's inventory.
#include "log-capture.h"
#include "lookup-tree.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-template.h>
#include <ovcore-events-import.h>
#include <ovcore-comm-agent-policy.h>
#include <ovcore-nodes-node.h>
#include <ovcore-server.h>

#include <ovconfig.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrv-agent-connection.h>
#include <ovjson.h>
#include <ovsrv-agent-errors.h>
#include <ovthreadpool.h>

#include <openssl/evp.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace
{
// Policies are made by the same kind of messages a client sends, then deployed to a test agent,
// and the outcome is read from what the agent received and from the log. Some tests call deploy()
// on a policy with hand-made deployment data, which replaces the version and hash an agent would
// report. The template tests go through Template and Cluster, whose work is queued, so they wait
// until the agent's message count reaches the expected number. The fixture gives both kinds one
// node that points at the agent's port. The import test needs no agent traffic and checks the
// policy object alone.
class TestNode : public Node
{
 public:
   using Node::Node;
   // Writes the inherited m_status directly, so the node counts as normal without a status poll
   // having run.
   void setStatusValue(int status) { m_status = status; }
};

// The buffer must hold 16 bytes, the length deployment() copies. The terminating null is not part
// of the digest, so the text compares equal to policy content of the same characters.
void MD5Of(const char *text, uint8_t *hash)
{
   unsigned int size = 0;
   EVP_Digest(text, strlen(text), hash, &size, EVP_md5(), nullptr);
}

// A policy brought to its version by client changes, each adding one; the
// content comes with them, so a policy with content is at version 2 or up.
std::shared_ptr<GenericAgentPolicy> MakePolicy(const wchar_t *type, const char *content, uint32_t flags, uint32_t version)
{
   auto policy = std::make_shared<GenericAgentPolicy>(L"settings", type, 0);
   // A new policy stands at version 1, so version 3 takes two passes (v = 1 and 2), while version
   // 1 takes none and would leave the policy without its content and flags.
   for (uint32_t v = 1; v < version; v++)
   {
      OVCPMessage change;
      change.setField(VID_NAME, L"settings");
      // With null the field is left out of the message altogether, which is how the "no content"
      // case gets a policy that cannot be turned into a deployment message.
      if (content != nullptr)
         change.setFieldFromUtf8String(VID_CONTENT, content);
      change.setField(VID_FLAGS, flags);
      policy->modifyFromMessage(change);
   }
   return policy;
}

// A template's new agent configuration policy, as a client creates it.
uuid AddConfigPolicy(Template &tmpl, const wchar_t *name, const char *content)
{
   // No GUID is put into the message, so the template chooses one and returns it; tests compare
   // that value with the GUID in the agent's messages.
   OVCPMessage create;
   create.setField(VID_NAME, name);
   create.setField(VID_POLICY_TYPE, L"AgentConfig");
   create.setFieldFromUtf8String(VID_CONTENT, content);
   return tmpl.updatePolicyFromMessage(create);
}

class AgentPolicyTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Writing to a socket the peer has closed raises SIGPIPE, whose default action ends the
      // process. Ignored, the write fails with an error instead, which matters where agents are
      // stopped under open connections.
      signal(SIGPIPE, SIG_IGN);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 4);
      ASSERT_TRUE(agent.start());
      node = Insert(std::make_shared<TestNode>(L"web-1", Address(L"127.0.0.1"), 0));
      node->setStatusValue(STATUS_NORMAL);
      // The agent must have been started by now, because its port is what lets the node's own
      // connection code find it on 127.0.0.1.
      node->setAgentPort(agent.port());
      // No configuration poll runs here to discover capabilities, so they are set by hand; the
      // second flag marks an agent that takes the newer policy type format.
      node->setCapabilities(NC_IS_NATIVE_AGENT | NC_IS_NEW_POLICY_TYPES);
   }
   void TearDown() override
   {
      // The pool goes first, while the agent and the node that queued deployments work with still
      // exist. The node reference is released before the object store is reset.
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      agent.stop();
      node.reset();
      ResetObjectStore();
   }

   // Stands in for what the server learns from an agent's inventory. A null agentHash leaves
   // currHash as constructed; otherwise 16 bytes are read from it.
   std::shared_ptr<AgentPolicyDeploymentData> deployment(uint32_t agentVersion, const uint8_t *agentHash, bool force, bool newTypeFormat)
   {
      auto data = std::make_shared<AgentPolicyDeploymentData>();
      data->node = node;
      data->forceInstall = force;
      data->currVersion = agentVersion;
      if (agentHash != nullptr)
         memcpy(data->currHash, agentHash, 16);
      data->newTypeFormat = newTypeFormat;
      // This text is the prefix of the log lines, as the test without a reachable agent expects
      // it. The number in brackets is fixed text and not the node's id.
      data->debugId = L"web-1 [1] from t/settings";
      return data;
   }

   TestAgent agent;
   std::shared_ptr<TestNode> node;
};
} // namespace

// Without macros the versions decide: 3 against 3 sends nothing, 3 against 2 sends. With the macro
// flag the hash of the expanded content decides instead. "Host=%n" becomes "Host=web-1", so an
// agent holding that hash gets nothing even at version 1, and one holding the hash of "Host=web-0"
// gets the policy even at the same version 3. Force overrides both comparisons.
TEST_F(AgentPolicyTest, DeploymentDecisions)
{
   struct Case
   {
      const char *name;
      const wchar_t *type;
      const char *content; // null: none
      uint32_t flags;
      uint32_t version;
      uint32_t agentVersion;
      const char *agentHashOf; // the agent's content, hashed; null: no hash
      bool force;
      bool newTypeFormat;
      bool sent;
      const wchar_t *line;
   } cases[] = {
       {"new node", L"AgentConfig", "A=1", 0, 2, 0, nullptr, false, true, true, L"policy successfully deployed"},
       {"same version", L"AgentConfig", "A=1", 0, 3, 3, nullptr, false, true, false, L"policy not changed - nothing to install"},
       {"newer version", L"AgentConfig", "A=1", 0, 3, 2, nullptr, false, true, true, L"policy successfully deployed"},
       {"macro, expansion unchanged", L"AgentConfig", "Host=%n", 1, 3, 1, "Host=web-1", false, true, false, L"policy not changed"},
       {"macro, expansion changed", L"AgentConfig", "Host=%n", 1, 3, 3, "Host=web-0", false, true, true, L"policy successfully deployed"},
       {"macro, forced", L"AgentConfig", "Host=%n", 1, 3, 3, "Host=web-1", true, true, true, L"policy successfully deployed"},
       {"forced, same version", L"AgentConfig", "A=1", 0, 3, 3, nullptr, true, true, true, L"policy successfully deployed"},
       {"old agent, numbered type", L"LogParserConfig", "<parser/>", 0, 2, 0, nullptr, false, false, true, L"policy successfully deployed"},
       {"old agent, type without number", L"Custom", "x", 0, 2, 0, nullptr, false, false, false, L"failed to create policy deployment message"},
       {"no content", L"AgentConfig", nullptr, 0, 2, 0, nullptr, false, true, false, L"failed to create policy deployment message"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The test agent has to speak the same type format as the deployment data claims, so both
      // are set from the same field of the case.
      agent.config().options["policyTypeFormat"] = c.newTypeFormat ? "" : "old";
      auto policy = MakePolicy(c.type, c.content, c.flags, c.version);
      // Filled only when the case names agent content. Otherwise null is handed to deployment()
      // and the buffer is not read.
      uint8_t hash[16];
      if (c.agentHashOf != nullptr)
         MD5Of(c.agentHashOf, hash);
      // The agent and its record of messages last through all cases, so only the difference from
      // this count belongs to the current case.
      size_t before = agent.countReceived(CMD_DEPLOY_AGENT_POLICY);
      LogCapture log;
      policy->deploy(deployment(c.agentVersion, (c.agentHashOf != nullptr) ? hash : nullptr, c.force, c.newTypeFormat));
      // The count is read without waiting, which relies on deploy() having finished its exchange
      // with the agent when it returns.
      EXPECT_EQ(agent.countReceived(CMD_DEPLOY_AGENT_POLICY) - before, c.sent ? 1u : 0u);
      EXPECT_TRUE(log.contains(c.line)) << log.dump();
      if (c.sent)
         EXPECT_EQ(agent.lastReceived(CMD_DEPLOY_AGENT_POLICY)->getFieldAsUInt32(VID_VERSION), c.version);
   }
   // This is the message of the last case that was sent, the LogParserConfig one, since the two
   // rows after it send nothing. A row that sends, added below it, would change what is checked
   // here.
   std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_DEPLOY_AGENT_POLICY);
   EXPECT_EQ(sent->getFieldAsInt16(VID_POLICY_TYPE), 2) << "old agents get the type's number";
}

TEST_F(AgentPolicyTest, MacroContentReachesTheAgentExpandedForTheNode)
{
   auto policy = MakePolicy(L"AgentConfig", "Host=%n", POLICY_FLAG_EXPAND_MACROS, 2);
   policy->deploy(deployment(0, nullptr, false, true));
   std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_DEPLOY_AGENT_POLICY);
   ASSERT_NE(sent, nullptr);
   size_t size = 0;
   // The content is a binary field without a terminating null, so the string is built from pointer
   // and size.
   const uint8_t *content = sent->getBinaryFieldPtr(VID_CONTENT, &size);
   EXPECT_EQ(std::string(reinterpret_cast<const char *>(content), size), "Host=web-1");
}

TEST_F(AgentPolicyTest, NodeWithoutReachableAgentGetsNothing)
{
   // Nothing is expected to listen on port 1, so no connection comes about. The deployment is
   // forced, which shows that force does not get past a missing connection.
   node->setAgentPort(1);
   LogCapture log;
   MakePolicy(L"AgentConfig", "A=1", 0, 2)->deploy(deployment(0, nullptr, true, true));
   EXPECT_TRUE(log.contains(L"GenericAgentPolicy::deploy(web-1 [1] from t/settings): failed - no connection to agent")) << log.dump();
}

TEST_F(AgentPolicyTest, TemplateDeploysWhatTheInventoryLacksAndRemovesWhatItDrops)
{
   auto tmpl = Insert(std::make_shared<Template>(L"web"));
   // The link is made directly instead of through applyToTarget(), so the one deployment counted
   // below comes from the inventory check.
   NetObj::linkObjects(tmpl, node);
   uuid fresh = AddConfigPolicy(*tmpl, L"fresh", "B=2");
   ASSERT_FALSE(fresh.isNull());
   ASSERT_EQ(tmpl->getPolicyCount(), 1);

   std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection();
   ASSERT_NE(connection, nullptr);
   AgentPolicyInfo *inventory = nullptr;
   ASSERT_EQ(connection->getPolicyInventory(&inventory), ERR_SUCCESS);
   tmpl->checkPolicyDeployment(node, inventory);
   // The caller owns the inventory and frees it before the queued deployment is waited for, so
   // queued work must not refer to it.
   delete inventory;
   ASSERT_TRUE(WaitUntil([this] { return agent.countReceived(CMD_DEPLOY_AGENT_POLICY) == 1; }));
   EXPECT_EQ(agent.lastReceived(CMD_DEPLOY_AGENT_POLICY)->getFieldAsGUID(VID_GUID), fresh) << "not in the inventory: deployed";

   EXPECT_TRUE(tmpl->removePolicy(fresh));
   ASSERT_TRUE(WaitUntil([this] { return agent.countReceived(CMD_UNINSTALL_AGENT_POLICY) == 1; }));
   EXPECT_EQ(agent.lastReceived(CMD_UNINSTALL_AGENT_POLICY)->getFieldAsGUID(VID_GUID), fresh);
   // A second removal of the same GUID finds nothing and reports false, and no further uninstall
   // is needed for it.
   EXPECT_FALSE(tmpl->removePolicy(fresh));
   EXPECT_EQ(tmpl->getPolicyCount(), 0);
}

TEST_F(AgentPolicyTest, ApplyingDeploysEveryPolicyAndUnbindingUninstallsThem)
{
   auto tmpl = Insert(std::make_shared<Template>(L"web"));
   // Both policies have the same content but separate GUIDs, so each is deployed and later
   // uninstalled by a message of its own.
   for (const wchar_t *name : {L"first", L"second"})
      AddConfigPolicy(*tmpl, name, "A=1");
   EXPECT_TRUE(tmpl->applyToTarget(node));
   ASSERT_TRUE(WaitUntil([this] { return agent.countReceived(CMD_DEPLOY_AGENT_POLICY) == 2; })) << "forced: the agent's copy does not matter";

   node->onTemplateRemove(tmpl, true);
   ASSERT_TRUE(WaitUntil([this] { return agent.countReceived(CMD_UNINSTALL_AGENT_POLICY) == 2; }));
}

TEST_F(AgentPolicyTest, ClusterMembersGetTheTemplatesPolicies)
{
   auto tmpl = Insert(std::make_shared<Template>(L"web"));
   AddConfigPolicy(*tmpl, L"settings", "A=1");
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   // The node joins the cluster before the template is applied, so the cluster already has a
   // member to pass the policy on to.
   NetObj::linkObjects(cluster, node);
   EXPECT_TRUE(tmpl->applyToTarget(cluster));
   ASSERT_TRUE(WaitUntil([this] { return agent.countReceived(CMD_DEPLOY_AGENT_POLICY) == 1; }));
   EXPECT_FALSE(tmpl->isDirectChild(node->getId())) << "only the cluster is the template's child";

   // The count rises from 1 to 2 although the policy did not change, and the message again reaches
   // the node through its cluster.
   tmpl->forceApplyPolicyChanges();
   ASSERT_TRUE(WaitUntil([this] { return agent.countReceived(CMD_DEPLOY_AGENT_POLICY) == 2; }));
}

// Numbers given as strings follow the C prefixes: "0x10" is 16 and "010" is octal 8, while true
// counts as 1 and a missing value as 0. A modification time of zero, or one that is no number, is
// replaced by the current time; "2000" as a string is kept.
TEST_F(AgentPolicyTest, ImportsFillDefaultsAndReadNumbersLeniently)
{
   struct Case
   {
      const char *json;
      const wchar_t *name;
      uint32_t flags;
      bool changedNow;
      const char *content;
   } cases[] = {
       {R"({"name":"a","flags":"0x10","lastModified":1000,"content":"x"})", L"a", 16, false, "x"},
       {R"({"flags":"010","lastModified":0})", L"Unnamed", 8, true, ""},
       {R"({"flags":true,"lastModified":"2000","content":5})", L"Unnamed", 1, false, ""},
       {R"({"lastModified":[1]})", L"Unnamed", 0, true, ""},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.json);
      GenericAgentPolicy policy(uuid::generate(), L"AgentConfig", 0);
      json_t *data = json_loads(c.json, 0, nullptr);
      ImportContext context;
      // Taken before the import, so a time filled in by it cannot be smaller even if the second
      // changes in between. The times 1000 and 2000 lie far below it.
      time_t before = time(nullptr);
      policy.updateFromImport(data, &context);
      // Released before the checks, so the policy must have copied what it keeps.
      json_decref(data);
      EXPECT_STREQ(policy.getName(), c.name);
      EXPECT_STREQ(policy.getType(), L"Unknown") << "a missing type is unknown";
      EXPECT_EQ(policy.getFlags(), c.flags);
      json_t *exported = policy.toJson();
      int64_t lastModified = json_integer_value(json_object_get(exported, "lastModified"));
      EXPECT_EQ(lastModified >= before, c.changedNow) << lastModified;
      EXPECT_STREQ(json_string_value(json_object_get(exported, "content")), c.content);
      // The values read above are borrowed from this object, content string included, so it is
      // released after the last comparison.
      json_decref(exported);
   }

   // The same import from XML. The name of 100 characters is cut to 63 instead of being refused.
   std::string longName(100, 'n');
   std::string xml = "<agentPolicy><name>" + longName + "</name><flags>3</flags><content>A=1</content></agentPolicy>";
   Config config;
   ASSERT_TRUE(config.loadXmlConfigFromMemory(xml.c_str(), xml.size(), nullptr, "agentPolicy", true));
   GenericAgentPolicy policy(uuid::generate(), L"AgentConfig", 0);
   ImportContext context;
   policy.updateFromImport(config.getEntry(L"/"), &context);
   EXPECT_EQ(wcslen(policy.getName()), 63u) << "names keep their first 63 characters";
   EXPECT_EQ(policy.getFlags(), 3u);
   OVCPMessage msg;
   policy.fillMessage(&msg, VID_LIST_BASE);
   // The message returns an allocated copy, which the pointer's deleter gives back with free().
   // Content is the field at offset 3 from the base passed to fillMessage().
   std::unique_ptr<char, decltype(&free)> content(msg.getFieldAsUtf8String(VID_LIST_BASE + 3), free);
   EXPECT_STREQ(content.get(), "A=1");
}
