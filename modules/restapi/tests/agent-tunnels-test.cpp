// Agent tunnels over HTTP against test agents on the tunnel listener of
// 127.0.0.1: listed, bound to a node through the certificate exchange while
// the request waits, bound by an agent certificate's own mapping data, and
// unbound again; refused accesses audited as failed, and the refusals of
// bad requests each with its reason.
#include "agent-tunnel-fixture.h"
#include "event-server-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-security-system-rights.h>

#include <algorithm>
#include <future>

namespace
{
class AgentTunnelApiTest : public AgentTunnelFixtureOn<EventServerTest>
{
 protected:
   void SetUp() override
   {
      AgentTunnelFixtureOn<EventServerTest>::SetUp();
      m_admin = NewUser(SYSTEM_ACCESS_MANAGE_TUNNELS);
      m_stranger = NewUser(SYSTEM_ACCESS_MANAGE_USERS | SYSTEM_ACCESS_MANAGE_ACTIONS);
   }

   static std::string bindPath(uint32_t tunnelId) { return "/v1/agent-tunnels/" + std::to_string(tunnelId) + "/bind"; }
   static std::string unbindPath(uint32_t objectId) { return "/v1/objects/" + std::to_string(objectId) + "/unbind-agent-tunnel"; }
   std::string nodeDocument(const std::string &mapping = std::string()) const
   {
      std::string document = R"({"nodeId":)" + std::to_string(node->getId());
      return document + (mapping.empty() ? "}" : R"(,"certificateMappingMethod":")" + mapping + "\"}");
   }

   // The ids of the unbound tunnels, in the order the listener took them.
   static std::vector<uint32_t> unboundTunnelIds()
   {
      std::vector<uint32_t> ids;
      for (const auto &tunnel : GetUnboundTunnels())
         ids.push_back(tunnel->getId());
      std::sort(ids.begin(), ids.end());
      return ids;
   }

   // "bound" of each listed tunnel, in the list's order.
   std::vector<bool> listedBinding() const
   {
      ApiReply reply = Get(m_admin, "/v1/agent-tunnels");
      EXPECT_EQ(reply.status, 200) << reply.body;
      std::vector<bool> bound;
      size_t index;
      json_t *tunnel;
      json_array_foreach(reply.json.get(), index, tunnel)
      {
         bound.push_back(json_is_true(json_object_get(tunnel, "bound")));
      }
      return bound;
   }

   ApiUser m_admin;
   ApiUser m_stranger;
};

TEST_F(AgentTunnelApiTest, RefusalsAreAnsweredAndDeniedAccessesAudited)
{
   ASSERT_NE(connect(), nullptr);
   uint32_t tunnelId = unboundTunnelId();
   ASSERT_NE(tunnelId, 0u);
   auto site = Insert(std::make_shared<Container>(L"tunnel site"));

   AuditTrail denied;
   ExpectAnswers({
       {&m_stranger, "GET", "/v1/agent-tunnels", "", 403, ""},
       {&m_stranger, "POST", bindPath(tunnelId), nodeDocument(), 403, ""},
       {&m_stranger, "POST", unbindPath(node->getId()), "", 403, ""},
   });
   std::vector<AuditRow> rows = denied.rows();
   ASSERT_EQ(rows.size(), 2u);
   for (const AuditRow &row : rows)
   {
      EXPECT_EQ(row.subsystem, L"SYSCFG");
      EXPECT_FALSE(row.success);
      EXPECT_EQ(row.userId, m_stranger.id);
      EXPECT_EQ(row.objectId, 0u);
   }
   EXPECT_EQ(rows[0].message, L"Access denied on binding agent tunnel");
   EXPECT_EQ(rows[1].message, L"Access denied on unbinding agent tunnel");

   AuditTrail refused;
   const std::string siteDocument = R"({"nodeId":)" + std::to_string(site->getId()) + "}";
   ExpectAnswers({
       {&m_admin, "POST", bindPath(0), nodeDocument(), 400, ""},
       {&m_admin, "POST", bindPath(tunnelId), "", 400, "Missing or invalid JSON body"},
       {&m_admin, "POST", bindPath(tunnelId), "[1", 400, "Missing or invalid JSON body"},
       {&m_admin, "POST", bindPath(tunnelId), "{}", 400, "Invalid node ID"},
       {&m_admin, "POST", bindPath(tunnelId), R"({"nodeId":4000000000})", 400, "Invalid node ID"},
       {&m_admin, "POST", bindPath(tunnelId), siteDocument, 400, "Invalid node ID"},
       {&m_admin, "POST", bindPath(tunnelId), nodeDocument("serialNumber"), 400, "Invalid certificate mapping method"},
       {&m_admin, "POST", bindPath(tunnelId + 1000), nodeDocument(), 404, "Unbound tunnel with given ID not found"},
       {&m_admin, "POST", unbindPath(0), "", 400, ""},
       {&m_admin, "POST", unbindPath(4000000000u), "", 404, ""},
       {&m_admin, "POST", unbindPath(site->getId()), "", 400, "Agent tunnels can be unbound only from nodes"},
   });
   EXPECT_TRUE(refused.rows().empty()) << "refused requests change nothing and are not audited";
   EXPECT_EQ(unboundTunnelId(), tunnelId) << "the tunnel still waits";
}

// The request thread waits while the agent asks for and gets its
// certificate; the agent then comes back bound, and the unbind cuts it off.
TEST_F(AgentTunnelApiTest, ATunnelIsBoundThroughTheCertificateExchangeAndUnboundAgain)
{
   Agent *agent = connect();
   ASSERT_NE(agent, nullptr);
   uint32_t tunnelId = unboundTunnelId();
   ASSERT_NE(tunnelId, 0u);
   EXPECT_EQ(listedBinding(), std::vector<bool>{false});

   AuditTrail bound;
   auto bind = std::async(std::launch::async, [&] { return Post(m_admin, bindPath(tunnelId), nodeDocument()); });
   OVCPMessage issued;
   EXPECT_EQ(answerBind(agent, "http-bound", &issued), static_cast<uint32_t>(ERR_SUCCESS));
   ApiReply reply = bind.get();
   EXPECT_EQ(reply.status, 204) << reply.body;
   EXPECT_EQ(node->getTunnelId(), issued.getFieldAsGUID(VID_TUNNEL_GUID));
   std::vector<AuditRow> rows = bound.rows();
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_TRUE(rows[0].success);
   EXPECT_EQ(rows[0].objectId, node->getId());
   EXPECT_EQ(rows[0].message, L"Agent tunnel " + std::to_wstring(tunnelId) + L" bound to node agent-node");
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   ApiReply again = Post(m_admin, bindPath(tunnelId), nodeDocument());
   EXPECT_EQ(again.status, 409);
   EXPECT_EQ(Reason(again), "Tunnel cannot be bound in its current state (bind already in progress)");
   agent->tunnel.drop();

   Agent *reconnected = connect("http-bound");
   ASSERT_NE(reconnected, nullptr);
   ASSERT_TRUE(isBound(reconnected));
   ASSERT_NE(connect(), nullptr);
   EXPECT_EQ(listedBinding(), (std::vector<bool>{false, true})) << "unbound tunnels are listed first";

   AuditTrail unboundTrail;
   ApiReply unbind = Post(m_admin, unbindPath(node->getId()), "");
   EXPECT_EQ(unbind.status, 204) << unbind.body;
   EXPECT_TRUE(node->getTunnelId().isNull());
   EXPECT_TRUE(reconnected->tunnel.waitForEnd(5000)) << "the node's tunnel is shut down";
   rows = unboundTrail.rows();
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_TRUE(rows[0].success);
   EXPECT_EQ(rows[0].objectId, node->getId());
   EXPECT_EQ(rows[0].message, L"Agent tunnel unbound from node agent-node");
}

// An agent with a certificate of its own is bound by the data the method
// names, the name taken in any letter case; data one node holds cannot be
// given to another.
TEST_F(AgentTunnelApiTest, AnAgentsOwnCertificateBindsByItsMappingData)
{
   s_certificates->issue("http-external", "/O=Elsewhere/CN=http-external-agent");
   auto externallyProvisioned = [](OVCPMessage &msg) { msg.setField(VID_EXT_PROVISIONED_CERT, static_cast<int16_t>(1)); };
   ASSERT_NE(connect("http-external", externallyProvisioned), nullptr);
   ASSERT_NE(connect("http-external", externallyProvisioned), nullptr);
   std::vector<uint32_t> unbound = unboundTunnelIds();
   ASSERT_EQ(unbound.size(), 2u);
   auto other = Insert(std::make_shared<Node>(L"other-node", Address(L"10.0.0.3"), 0));

   ApiReply withoutData = Post(m_admin, bindPath(unbound[0]), nodeDocument("templateId"));
   EXPECT_EQ(withoutData.status, 400);
   EXPECT_EQ(Reason(withoutData), "Agent certificate does not provide data for selected mapping method");
   ApiReply first = Post(m_admin, bindPath(unbound[0]), nodeDocument("CommonName"));
   EXPECT_EQ(first.status, 204) << first.body;
   EXPECT_STREQ(node->getCertificateMappingData().cstr(), L"http-external-agent");
   ApiReply second = Post(m_admin, bindPath(unbound[1]),
                          R"({"nodeId":)" + std::to_string(other->getId()) + R"(,"certificateMappingMethod":"COMMONNAME"})");
   EXPECT_EQ(second.status, 409) << second.body;
   EXPECT_EQ(Reason(second), "Certificate mapping data is already used by another node");
   EXPECT_TRUE(other->getCertificateMappingData().isEmpty());

   EXPECT_EQ(Post(m_admin, unbindPath(node->getId()), "").status, 204);
   EXPECT_TRUE(node->getCertificateMappingData().isEmpty()) << "unbinding clears the node's mapping";
}
} // namespace
