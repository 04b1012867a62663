// Object creation as a table of class and parent: created below the
// parent and audited, or refused with the code the first failed check
// gives (objects, rights, class pairs, classes clients cannot create,
// zones, overlapping subnets).
#include "object-request-fixture.h"

#include <ovcore-classes-roots.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-zone.h>
#include <ovcore-objects-lookup.h>

// Adds nothing to its base; it only groups the tests of object creation under their own name.
class ObjectCreationRequestTest : public ObjectRequestTest
{
};

TEST_F(ObjectCreationRequestTest, ClassUnderParentIsCreatedOrRefused)
{
   // Zoning, zone 41 and its subnet have to be in place before the table runs, since its last
   // three rows depend on them: one reuses UIN 41, one names the absent 77 and one overlaps the
   // subnet.
   SetServerFlag(AF_ENABLE_ZONING);
   auto zone = Insert(std::make_shared<Zone>(41, L"zone"));
   Insert(std::make_shared<Subnet>(L"taken", Address(L"10.50.0.0", 24), 41));
   auto user = userSession();
   // With reading alone the user can see the parent, so the denial in the table is due to the
   // missing create right.
   g_infrastructureServiceRoot->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);

   // A row carries its own session, so privileged and restricted requests share one loop. The
   // extra function adds the fields that only some classes need, and is null for the others.
   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      int objectClass;
      uint32_t parentId;
      std::function<void(OVCPMessage &)> extra;
      uint32_t result;
   };
   const Case cases[] = {
       {"a container below the services", &session, OBJECT_CONTAINER, g_infrastructureServiceRoot->getId(), nullptr, RCC_SUCCESS},
       {"a template below the templates", &session, OBJECT_TEMPLATE, g_templateRoot->getId(), nullptr, RCC_SUCCESS},
       {"a template below the network", &session, OBJECT_TEMPLATE, g_entireNetwork->getId(), nullptr, RCC_INCOMPATIBLE_OPERATION},
       {"a container without parent", &session, OBJECT_CONTAINER, 0, nullptr, RCC_INVALID_OBJECT_ID},
       {"a container below a missing parent", &session, OBJECT_CONTAINER, 999999, nullptr, RCC_INVALID_OBJECT_ID},
       {"without the create right", user.get(), OBJECT_CONTAINER, g_infrastructureServiceRoot->getId(), nullptr, RCC_ACCESS_DENIED},
       {"a class nobody knows", &session, 999, g_infrastructureServiceRoot->getId(), nullptr, RCC_INCOMPATIBLE_OPERATION},
       {"an access point, which clients do not create", &session, OBJECT_ACCESSPOINT, g_infrastructureServiceRoot->getId(), nullptr,
        RCC_INVALID_OBJECT_CLASS},
       {"a resource, which no folder registers", &session, OBJECT_RESOURCE, g_infrastructureServiceRoot->getId(), nullptr,
        RCC_INVALID_OBJECT_CLASS},
       {"a zone whose UIN is used", &session, OBJECT_ZONE, g_entireNetwork->getId(),
        [](OVCPMessage &m) { m.setField(VID_ZONE_UIN, static_cast<uint32_t>(41)); }, RCC_ZONE_UIN_UNAVAILABLE},
       {"a cluster in a zone that does not exist", &session, OBJECT_CLUSTER, g_infrastructureServiceRoot->getId(),
        [](OVCPMessage &m) { m.setField(VID_ZONE_UIN, static_cast<uint32_t>(77)); }, RCC_INVALID_ZONE_ID},
       {"a subnet over another", &session, OBJECT_SUBNET, zone->getId(),
        [](OVCPMessage &m) {
           m.setField(VID_ZONE_UIN, static_cast<uint32_t>(41));
           m.setField(VID_IP_ADDRESS, Address(L"10.50.0.0", 16));
        },
        RCC_SUBNET_OVERLAP},
   };
   for (const Case &c : cases)
   {
      // Rows share a session, so earlier replies have to go or the count of one below would fail
      // from the second row on. The audit entries are not cleared and pile up.
      c.s->clearSent();
      auto msg = new OVCPMessage(CMD_CREATE_OBJECT, 5);
      msg->setField(VID_OBJECT_CLASS, static_cast<uint16_t>(c.objectClass));
      msg->setField(VID_OBJECT_NAME, L"created");
      msg->setField(VID_PARENT_ID, c.parentId);
      // A null entry in the table becomes an empty std::function, and calling that would throw
      // std::bad_function_call.
      if (c.extra)
         c.extra(*msg);
      c.s->dispatch(msg);
      ASSERT_EQ(c.s->sent().size(), 1u) << c.what;
      const OVCPMessage &reply = *c.s->sent()[0];
      EXPECT_EQ(reply.getFieldAsUInt32(VID_RCC), c.result) << c.what;
      uint32_t id = reply.getFieldAsUInt32(VID_OBJECT_ID);
      if (c.result != RCC_SUCCESS)
      {
         // A refusal must not hand out an id, so the field has to read as 0. The checks after this
         // block need a real object and apply only to rows that succeed.
         EXPECT_EQ(id, 0u) << c.what;
         continue;
      }
      std::shared_ptr<NetObj> object = FindObjectById(id);
      ASSERT_NE(object, nullptr) << c.what;
      EXPECT_EQ(object->getObjectClass(), c.objectClass) << c.what;
      EXPECT_STREQ(object->getName(), L"created") << c.what;
      // The parent is dereferenced without a check, which holds because the rows that expect
      // success name an existing parent. A new successful row with parent 0 would need its own
      // treatment here.
      EXPECT_TRUE(FindObjectById(c.parentId)->isDirectChild(id)) << c.what;
      EXPECT_FALSE(object->isUnpublished()) << c.what;
      ASSERT_FALSE(c.s->audit().empty()) << c.what;
      // The last entry is the one that belongs to this row, because the list still holds those of
      // the rows before it.
      EXPECT_EQ(c.s->audit().back().text.find(L"Object created created (class "), 0u) << c.what;
   }
   // One row uses this session, hence one entry. Another row for the user that leaves an entry
   // would change this count.
   ASSERT_EQ(user->audit().size(), 1u);
   EXPECT_EQ(user->audit()[0].text, L"Access denied on new object creation");
}

// Kept apart from the table because the reply carries more than a code: the name of the node that
// holds the address is returned in VID_VALUE.
TEST_F(ObjectCreationRequestTest, ANodeAtATakenAddressIsRefusedWithTheNameOfItsHolder)
{
   Insert(std::make_shared<Node>(L"holder", Address(L"10.60.0.1"), 0));
   auto msg = new OVCPMessage(CMD_CREATE_OBJECT, 6);
   msg->setField(VID_OBJECT_CLASS, static_cast<uint16_t>(OBJECT_NODE));
   msg->setField(VID_OBJECT_NAME, L"second");
   msg->setField(VID_PARENT_ID, g_infrastructureServiceRoot->getId());
   msg->setField(VID_IP_ADDRESS, Address(L"10.60.0.1"));
   session.clearSent();
   session.dispatch(msg);
   ASSERT_EQ(session.sent().size(), 1u);
   const OVCPMessage &reply = *session.sent()[0];
   EXPECT_EQ(reply.getFieldAsUInt32(VID_RCC), RCC_ADDRESS_IN_USE);
   wchar_t holder[64] = L"";
   EXPECT_STREQ(reply.getFieldAsString(VID_VALUE, holder, 64), L"holder");
   EXPECT_EQ(reply.getFieldAsUInt32(VID_OBJECT_ID), 0u);
}

// A node placed nowhere (a loopback address seeks no subnet) is still
// reachable by whoever created it from the entire network, and by nobody
// the network denies; a node with a parent inherits as before.
TEST_F(ObjectCreationRequestTest, ANodeThatFoundNoParentHasTheRightsOfTheEntireNetwork)
{
   auto creator = userSession();
   auto stranger = userSession();
   // The two possible sources give different rights: four on the entire network, only read and
   // create on the service root. The rights found on a new node therefore tell which of them it
   // took.
   g_entireNetwork->setUserAccess(creator->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_CREATE | OBJECT_ACCESS_DELETE);
   g_infrastructureServiceRoot->setUserAccess(creator->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_CREATE);
   struct Case
   {
      const char *what;
      uint32_t parentId;
      const wchar_t *address;
      uint64_t creatorRights;
   };
   // The second row expects neither modify nor delete. If the network's rights were also applied
   // to a node that has a parent, those two would show up and the row would fail.
   const Case cases[] = {
       {"a loopback node without parent", 0, L"127.0.0.5", OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_CREATE | OBJECT_ACCESS_DELETE},
       {"a loopback node below the services", g_infrastructureServiceRoot->getId(), L"127.0.0.6", OBJECT_ACCESS_READ | OBJECT_ACCESS_CREATE},
   };
   for (const Case &c : cases)
   {
      creator->clearSent();
      auto msg = new OVCPMessage(CMD_CREATE_OBJECT, 7);
      msg->setField(VID_OBJECT_CLASS, static_cast<uint16_t>(OBJECT_NODE));
      msg->setField(VID_OBJECT_NAME, L"loopback");
      msg->setField(VID_PARENT_ID, c.parentId);
      msg->setField(VID_IP_ADDRESS, Address(c.address));
      creator->dispatch(msg);
      ASSERT_EQ(creator->sent().size(), 1u) << c.what;
      const OVCPMessage &reply = *creator->sent()[0];
      ASSERT_EQ(reply.getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << c.what;
      std::shared_ptr<NetObj> node = FindObjectById(reply.getFieldAsUInt32(VID_OBJECT_ID));
      ASSERT_NE(node, nullptr) << c.what;
      // The comparison is exact, so a right too many fails just as one too few does.
      EXPECT_EQ(node->getUserRights(creator->getUserId()), c.creatorRights) << c.what;
      // The stranger has been given nothing on the network or the service root, so a node open to
      // everybody would be caught here.
      EXPECT_EQ(node->getUserRights(stranger->getUserId()), 0u) << c.what;
   }
}
