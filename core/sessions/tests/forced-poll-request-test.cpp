// A forced poll: the acceptance, the reply, the poll's own lines and the
// closing message in that order, against the test agent; which types an
// object takes and which right each type needs.
#include "object-request-fixture.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-container.h>

namespace
{
std::wstring Line(const OVCPMessage &msg)
{
   wchar_t text[1024];
   return msg.getFieldAsString(VID_POLLER_MESSAGE, text, 1024) != nullptr ? text : L"";
}
} // namespace

class ForcedPollRequestTest : public ObjectRequestTest
{
 protected:
   // Every message the poll request sent, in order.
   std::vector<std::shared_ptr<OVCPMessage>> poll(RecordingClientSession &s, uint32_t objectId, uint16_t type)
   {
      s.clearSent();
      auto msg = new OVCPMessage(CMD_FORCE_OBJECT_POLL, 11);
      msg->setField(VID_OBJECT_ID, objectId);
      msg->setField(VID_POLL_TYPE, type);
      s.dispatch(msg);
      return s.sent();
   }

   // The order the client relies on: accepted, replied, the lines, the end.
   void expectStreamed(const std::vector<std::shared_ptr<OVCPMessage>> &sent, size_t minimumLines)
   {
      ASSERT_GE(sent.size(), 3 + minimumLines);
      EXPECT_EQ(sent[0]->getCode(), CMD_POLLING_INFO);
      EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_OPERATION_IN_PROGRESS);
      EXPECT_EQ(Line(*sent[0]), L"Poll request accepted, waiting for outstanding polling requests to complete...\r\n");
      EXPECT_EQ(sent[1]->getCode(), CMD_REQUEST_COMPLETED);
      EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      for (size_t i = 2; i + 1 < sent.size(); i++)
      {
         EXPECT_EQ(sent[i]->getCode(), CMD_POLLING_INFO) << i;
         EXPECT_EQ(sent[i]->getFieldAsUInt32(VID_RCC), RCC_OPERATION_IN_PROGRESS) << i;
         EXPECT_FALSE(Line(*sent[i]).empty()) << i;
      }
      const OVCPMessage &end = *sent.back();
      EXPECT_EQ(end.getCode(), CMD_POLLING_INFO);
      EXPECT_EQ(end.getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      EXPECT_FALSE(end.isFieldExist(VID_POLLER_MESSAGE));
      for (const auto &msg : sent)
         EXPECT_EQ(msg->getId(), 11u);
   }
};

TEST_F(ForcedPollRequestTest, AStatusPollOfTheAgentNodeStreamsItsLines)
{
   auto node = agentNode();
   std::vector<std::shared_ptr<OVCPMessage>> sent = poll(session, node->getId(), 1);
   expectStreamed(sent, 1);
   bool namesTheNode = false;
   for (const auto &msg : sent)
      namesTheNode = namesTheNode || (Line(*msg).find(L"agent-node") != std::wstring::npos);
   EXPECT_TRUE(namesTheNode) << "the poll's own lines reach the client";
}

TEST_F(ForcedPollRequestTest, TypesAndRights)
{
   auto user = userSession();
   auto node = Insert(std::make_shared<Node>(L"polled", Address(L"10.40.0.1"), 0));
   auto cluster = Insert(std::make_shared<Cluster>(L"cluster", 0));
   auto container = Insert(std::make_shared<Container>(L"container"));
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   cluster->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);

   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint32_t objectId;
      uint16_t type;
      uint32_t result;
   };
   const Case cases[] = {
       {"no such object", &session, 999999, 1, RCC_INVALID_OBJECT_ID},
       {"a full configuration poll needs modify", user.get(), node->getId(), 2, RCC_ACCESS_DENIED},
       {"interface names of a container", &session, container->getId(), 3, RCC_INCOMPATIBLE_OPERATION},
       {"a full configuration poll of a cluster", &session, cluster->getId(), 2, RCC_INCOMPATIBLE_OPERATION},
       {"a routing table poll of a cluster", &session, cluster->getId(), 7, RCC_INCOMPATIBLE_OPERATION},
       {"a type the protocol does not know", &session, node->getId(), 11, RCC_INCOMPATIBLE_OPERATION},
       {"type 0", &session, node->getId(), 0, RCC_INCOMPATIBLE_OPERATION},
       {"no right at all", user.get(), container->getId(), 9, RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
   {
      std::vector<std::shared_ptr<OVCPMessage>> sent = poll(*c.s, c.objectId, c.type);
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0]->getCode(), CMD_REQUEST_COMPLETED) << c.what;
      EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), c.result) << c.what;
   }
   EXPECT_EQ(node->getRuntimeFlags() & NDF_RECHECK_CAPABILITIES, 0u) << "a refused full poll sets nothing";

   expectStreamed(poll(*user, cluster->getId(), 5), 0);
}
