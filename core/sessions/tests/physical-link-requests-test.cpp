// Physical links created, listed and deleted through client requests: a
// cable needs modify access to both ends, takes a free interface, is listed
// from either end's node with that end first and with the ends the user
// may not read sent as zeros.
#include "object-request-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>

namespace
{
constexpr uint32_t LINK_BASE = 0x40000000;

class PhysicalLinkRequestTest : public ObjectRequestTest
{
 protected:
   static std::function<void(OVCPMessage &)> Link(uint32_t id, uint32_t left, uint32_t right)
   {
      return [id, left, right](OVCPMessage &msg)
      {
         msg.setField(LINK_BASE, id);
         msg.setField(LINK_BASE + 1, L"patch \"A\"");
         msg.setField(LINK_BASE + 2, left);
         msg.setField(LINK_BASE + 6, right);
      };
   }
   static std::function<void(OVCPMessage &)> LinkId(uint32_t id)
   {
      return [id](OVCPMessage &msg) { msg.setField(VID_PHYSICAL_LINK_ID, id); };
   }
   // The reply of a list request; objectId 0 lists every link.
   std::shared_ptr<OVCPMessage> list(RecordingClientSession &s, uint32_t objectId)
   {
      s.clearSent();
      auto msg = new OVCPMessage(CMD_GET_PHYSICAL_LINKS, 3);
      if (objectId != 0)
         msg->setField(VID_OBJECT_ID, objectId);
      s.dispatch(msg);
      return s.sent().empty() ? std::make_shared<OVCPMessage>() : s.sent().back();
   }
};
} // namespace

TEST_F(PhysicalLinkRequestTest, ACableNeedsBothEndsReadableAndFreeAndIsListedFromEitherEnd)
{
   auto router = Insert(std::make_shared<Node>(L"router", InetAddress::LOOPBACK, 0));
   auto server = Insert(std::make_shared<Node>(L"server", InetAddress::LOOPBACK, 0));
   auto eth0 = interfaceOf(router, L"eth0");
   auto eth1 = interfaceOf(server, L"eth1");
   auto eth2 = interfaceOf(server, L"eth2");
   auto user = userSession();
   eth0->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   router->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);

   ASSERT_EQ(result(CMD_UPDATE_PHYSICAL_LINK, Link(0, eth0->getId(), eth1->getId())), RCC_SUCCESS);
   std::shared_ptr<OVCPMessage> all = list(session, 0);
   ASSERT_EQ(all->getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 1u);
   uint32_t linkId = all->getFieldAsUInt32(LINK_BASE);
   ASSERT_NE(linkId, 0u);

   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint16_t code;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"an interface already cabled", &session, CMD_UPDATE_PHYSICAL_LINK, Link(0, eth0->getId(), eth2->getId()),
        RCC_INVALID_PHYSICAL_LINK_ID},
       {"both ends on one interface", &session, CMD_UPDATE_PHYSICAL_LINK, Link(0, eth2->getId(), eth2->getId()),
        RCC_INVALID_PHYSICAL_LINK_ID},
       {"an end that does not exist", &session, CMD_UPDATE_PHYSICAL_LINK, Link(0, eth2->getId(), 999999), RCC_ACCESS_DENIED},
       {"an end the user may not read", user.get(), CMD_UPDATE_PHYSICAL_LINK, Link(0, eth0->getId(), eth2->getId()), RCC_ACCESS_DENIED},
       {"a change of a link with an end the user may not read", user.get(), CMD_UPDATE_PHYSICAL_LINK,
        Link(linkId, eth0->getId(), eth0->getId()), RCC_ACCESS_DENIED},
       {"a deletion by a user who may not read an end", user.get(), CMD_DELETE_PHYSICAL_LINK, LinkId(linkId), RCC_ACCESS_DENIED},
       {"a deletion of an unknown link", &session, CMD_DELETE_PHYSICAL_LINK, LinkId(999999), RCC_ACCESS_DENIED},
       {"a change keeping its own ends", &session, CMD_UPDATE_PHYSICAL_LINK, Link(linkId, eth0->getId(), eth1->getId()), RCC_SUCCESS},
   };
   for (const Case &c : cases)
      EXPECT_EQ(result(*c.s, c.code, c.fill), c.rcc) << c.what;
   std::vector<RecordedAuditRecord> refusals = user->audit();
   ASSERT_EQ(refusals.size(), 3u);
   EXPECT_EQ(refusals[0].text, L"Access denied on physical link [0] update");
   EXPECT_EQ(refusals[2].text, L"Access denied on physical link [" + std::to_wstring(linkId) + L"] delete");

   std::shared_ptr<OVCPMessage> fromServer = list(session, server->getId());
   ASSERT_EQ(fromServer->getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 1u);
   EXPECT_EQ(fromServer->getFieldAsUInt32(LINK_BASE + 2), eth1->getId()) << "the end on the listed node comes first";
   EXPECT_EQ(fromServer->getFieldAsUInt32(LINK_BASE + 6), eth0->getId());
   EXPECT_EQ(FieldText(*fromServer, LINK_BASE + 1), L"patch \"A\"");

   std::shared_ptr<OVCPMessage> seen = list(*user, router->getId());
   EXPECT_EQ(seen->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(seen->getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 1u);
   EXPECT_EQ(seen->getFieldAsUInt32(LINK_BASE + 2), eth0->getId());
   EXPECT_EQ(seen->getFieldAsUInt32(LINK_BASE + 6), 0u) << "an end the user may not read is hidden";
   EXPECT_EQ(list(*user, server->getId())->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(list(session, 999999)->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(list(session, eth2->getId())->getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 0u);

   EXPECT_EQ(result(CMD_DELETE_PHYSICAL_LINK, LinkId(linkId)), RCC_SUCCESS);
   EXPECT_EQ(list(session, 0)->getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 0u);
   EXPECT_EQ(result(CMD_UPDATE_PHYSICAL_LINK, Link(0, eth0->getId(), eth2->getId())), RCC_SUCCESS) << "the interface is free again";
}
