// The agent policy requests of a template on sessions without a socket:
// a policy created, read, listed and deleted, the deployment requests and
// the dependent nodes of a node.
#include "object-request-fixture.h"

#include <ovcore-classes-template.h>
#include <ovuuid.h>

namespace
{
class PolicyRequestTest : public ObjectRequestTest
{
 protected:
   std::shared_ptr<Template> tmpl;

   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      tmpl = Insert(std::make_shared<Template>(L"policies"));
   }

   std::shared_ptr<OVCPMessage> policyRequest(RecordingClientSession &s, uint16_t code, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      uint32_t templateId = tmpl->getId();
      return request(s, code, 0,
                     [&](OVCPMessage &m)
                     {
                        m.setField(VID_TEMPLATE_ID, templateId);
                        if (fill)
                           fill(m);
                     });
   }
   static uint32_t rcc(const std::shared_ptr<OVCPMessage> &reply) { return reply->getFieldAsUInt32(VID_RCC); }
};

TEST_F(PolicyRequestTest, PolicyIsCreatedReadListedAndDeleted)
{
   std::shared_ptr<OVCPMessage> created = policyRequest(session, CMD_UPDATE_POLICY,
                                                        [](OVCPMessage &m)
                                                        {
                                                           m.setField(VID_NAME, L"logs");
                                                           m.setField(VID_POLICY_TYPE, L"LogParserConfig");
                                                        });
   ASSERT_EQ(rcc(created), static_cast<uint32_t>(RCC_SUCCESS));
   uuid guid = created->getFieldAsGUID(VID_GUID);
   ASSERT_FALSE(guid.isNull());

   EXPECT_EQ(policyRequest(session, CMD_GET_POLICY_LIST)->getFieldAsUInt32(VID_POLICY_COUNT), 1u);
   EXPECT_EQ(rcc(policyRequest(session, CMD_GET_POLICY, [&](OVCPMessage &m) { m.setField(VID_GUID, guid); })), static_cast<uint32_t>(RCC_SUCCESS));
   uuid unknown = uuid::generate();
   EXPECT_EQ(rcc(policyRequest(session, CMD_GET_POLICY, [&](OVCPMessage &m) { m.setField(VID_GUID, unknown); })),
             static_cast<uint32_t>(RCC_INVALID_POLICY_ID));
   EXPECT_EQ(rcc(policyRequest(session, CMD_UPDATE_POLICY, [&](OVCPMessage &m) { m.setField(VID_GUID, unknown); })),
             static_cast<uint32_t>(RCC_NO_SUCH_POLICY));

   EXPECT_EQ(rcc(policyRequest(session, CMD_DELETE_POLICY, [&](OVCPMessage &m) { m.setField(VID_GUID, guid); })), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(rcc(policyRequest(session, CMD_DELETE_POLICY, [&](OVCPMessage &m) { m.setField(VID_GUID, guid); })),
             static_cast<uint32_t>(RCC_NO_SUCH_POLICY));
   EXPECT_EQ(policyRequest(session, CMD_GET_POLICY_LIST)->getFieldAsUInt32(VID_POLICY_COUNT), 0u);
}

TEST_F(PolicyRequestTest, RightsOnTheTemplate)
{
   std::unique_ptr<RecordingClientSession> plain = userSession();
   for (uint16_t code : {CMD_GET_POLICY_LIST, CMD_GET_POLICY, CMD_UPDATE_POLICY, CMD_DELETE_POLICY, CMD_FORCE_APPLY_POLICY})
      EXPECT_EQ(rcc(policyRequest(*plain, code)), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "code " << code;
   EXPECT_EQ(rcc(policyRequest(*plain, CMD_POLICY_EDITOR_CLOSED)), static_cast<uint32_t>(RCC_SUCCESS)) << "deploys without a right";

   EXPECT_EQ(rcc(policyRequest(*plain, CMD_GET_POLICY_FILE)), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   ASSERT_EQ(plain->audit().size(), 1u);
   EXPECT_EQ(plain->audit()[0].text.rfind(L"Access denied on download of file ", 0), 0u);
}

TEST_F(PolicyRequestTest, DependentNodesAreAskedOfNodes)
{
   auto node = Insert(std::make_shared<Node>(L"proxy", InetAddress::LOOPBACK, 0));
   auto nodeRequest = [this](uint32_t id) { return request(CMD_GET_DEPENDENT_NODES, 0, [id](OVCPMessage &m) { m.setField(VID_NODE_ID, id); }); };
   std::shared_ptr<OVCPMessage> reply = nodeRequest(node->getId());
   EXPECT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_NUM_ELEMENTS), 0u);
   EXPECT_EQ(rcc(nodeRequest(tmpl->getId())), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(rcc(nodeRequest(999999)), static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
}
} // namespace
