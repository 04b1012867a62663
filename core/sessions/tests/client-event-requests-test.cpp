// Events a client posts, wake-up of nodes and interfaces, and the trap
// mappings as a client creates, changes, lists and deletes them.
#include "object-request-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-comm-trap-mappings.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>
#include <ovcore-nodes-node.h>
#include <ovcore-security-system-rights.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const uint32_t CLIENT_EVENT = 100001;

std::vector<std::unique_ptr<Event>> TakePosted()
{
   std::vector<std::unique_ptr<Event>> events;
   while (Event *event = g_eventQueue.get())
      events.emplace_back(event);
   return events;
}
} // namespace

class ClientEventRequestTest : public ObjectRequestTest
{
 protected:
   static void SetUpTestSuite()
   {
      ExecuteSQL(L"DELETE FROM event_cfg WHERE event_code=100001");
      DefineEventTemplates({CLIENT_EVENT});
   }
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      ClearTables({L"snmp_trap_cfg", L"snmp_trap_pmap"});
      LoadTrapMappings();
      TakePosted();
      node = Insert(std::make_shared<Node>(L"event-node", InetAddress::LOOPBACK, 0));
   }
   void TearDown() override
   {
      TakePosted();
      ClearTables({L"snmp_trap_cfg", L"snmp_trap_pmap"});
      LoadTrapMappings();
      ObjectRequestTest::TearDown();
   }

   std::shared_ptr<Node> node;
};

TEST_F(ClientEventRequestTest, PostedEventCarriesTheClientsValuesTagAndTime)
{
   std::wstring longTag(100, L't');
   uint32_t rcc = request(CMD_TRAP, node->getId(),
                          [&](OVCPMessage &msg)
                          {
                             msg.setField(VID_EVENT_CODE, CLIENT_EVENT);
                             msg.setField(VID_USER_TAG, longTag.c_str());
                             msg.setField(VID_ORIGIN_TIMESTAMP, static_cast<int64_t>(1700000000));
                             msg.setField(VID_NUM_ARGS, static_cast<int16_t>(3));
                             msg.setField(VID_EVENT_ARG_BASE, L"one");
                             msg.setField(VID_EVENT_ARG_BASE + 1, L"two");
                             msg.setField(VID_EVENT_ARG_BASE + 2, L"three");
                          })
                      ->getFieldAsUInt32(VID_RCC);
   EXPECT_EQ(rcc, RCC_SUCCESS);
   auto events = TakePosted();
   ASSERT_EQ(events.size(), 1u);
   const Event &event = *events[0];
   EXPECT_EQ(event.getCode(), CLIENT_EVENT);
   EXPECT_EQ(event.getSourceId(), node->getId());
   EXPECT_EQ(event.getOrigin(), EventOrigin::CLIENT);
   EXPECT_EQ(event.getOriginTimestamp(), 1700000000);
   EXPECT_EQ(event.getTags(), (std::set<std::wstring>{std::wstring(63, L't')}));
   ASSERT_EQ(event.getParameters().size(), 3);
   EXPECT_STREQ(event.getParameters().getName(2), L"parameter3");
   EXPECT_STREQ(event.getParameters().getValue(2), L"three");
}

TEST_F(ClientEventRequestTest, EventIsChosenByNameAndRefusedWithoutTemplateObjectOrRight)
{
   auto user = userSession();
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto named = [](const wchar_t *name) { return [=](OVCPMessage &msg) { msg.setField(VID_EVENT_NAME, name); }; };

   EXPECT_EQ(request(CMD_TRAP, node->getId(), named(L"TEST_EVENT_100001"))->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   auto events = TakePosted();
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), CLIENT_EVENT);

   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint32_t objectId;
      const wchar_t *name;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"a name no template has", &session, node->getId(), L"NO_SUCH_EVENT", RCC_INVALID_EVENT_CODE},
       {"no object and an address no node has", &session, 0, L"TEST_EVENT_100001", RCC_INVALID_OBJECT_ID},
       {"no such object", &session, 999999, L"TEST_EVENT_100001", RCC_INVALID_OBJECT_ID},
       {"without the right to send events", user.get(), node->getId(), L"TEST_EVENT_100001", RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
      EXPECT_EQ(request(*c.s, CMD_TRAP, c.objectId, named(c.name))->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
   EXPECT_TRUE(TakePosted().empty());
}

TEST_F(ClientEventRequestTest, WakeUpAnswersTheObjectsOwnCode)
{
   auto user = userSession();
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   iface->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto container = Insert(std::make_shared<Container>(L"wake"));
   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint32_t objectId;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"an interface without a MAC address", &session, iface->getId(), RCC_NO_MAC_ADDRESS},
       {"a node without interfaces", &session, node->getId(), RCC_NO_WOL_INTERFACES},
       {"a container", &session, container->getId(), RCC_INCOMPATIBLE_OPERATION},
       {"no such object", &session, 999999, RCC_INVALID_OBJECT_ID},
       {"without the control right", user.get(), iface->getId(), RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
      EXPECT_EQ(request(*c.s, CMD_WAKEUP_NODE, c.objectId)->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
}

TEST_F(ClientEventRequestTest, TrapMappingIsCreatedChangedListedAndDeleted)
{
   session.clearSent();
   session.dispatch(CMD_GET_ALL_TRAPS, 5);
   auto empty = session.sent();
   ASSERT_EQ(empty.size(), 2u);
   EXPECT_EQ(empty[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(empty[1]->getCode(), CMD_TRAP_CFG_RECORD);
   EXPECT_EQ(empty[1]->getFieldAsUInt32(VID_TRAP_ID), 0u);

   auto created = request(CMD_CREATE_TRAP, 0);
   EXPECT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t trapId = created->getFieldAsUInt32(VID_TRAP_ID);
   ASSERT_NE(trapId, 0u);

   const uint32_t oid[] = {1, 3, 6, 1, 4, 1, 99, 1};
   uint32_t rcc = request(CMD_MODIFY_TRAP, 0,
                          [&](OVCPMessage &msg)
                          {
                             msg.setField(VID_TRAP_ID, trapId);
                             msg.setField(VID_EVENT_CODE, CLIENT_EVENT);
                             msg.setField(VID_DESCRIPTION, L"from a client");
                             msg.setField(VID_TRAP_MAPPING_OID_LENGTH, 8u);
                             msg.setFieldFromInt32Array(VID_TRAP_MAPPING_OID, 8, oid);
                          })
                      ->getFieldAsUInt32(VID_RCC);
   EXPECT_EQ(rcc, RCC_SUCCESS);
   auto list = request(CMD_GET_TRAP_MAPPING_LIST, 0);
   ASSERT_EQ(list->getFieldAsUInt32(VID_TRAP_MAPPING_COUNT), 1u);
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE), trapId);
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 3), CLIENT_EVENT);

   EXPECT_EQ(request(CMD_DELETE_TRAP, 0, [&](OVCPMessage &msg) { msg.setField(VID_TRAP_ID, trapId); })->getFieldAsUInt32(VID_RCC),
             RCC_SUCCESS);
   EXPECT_EQ(request(CMD_GET_TRAP_MAPPING_LIST, 0)->getFieldAsUInt32(VID_TRAP_MAPPING_COUNT), 0u);

   std::vector<std::wstring> texts;
   for (const auto &record : session.audit())
      texts.push_back(record.text);
   std::wstring id = std::to_wstring(trapId);
   EXPECT_EQ(texts, (std::vector<std::wstring>{L"Trap mapping [" + id + L"] created", L"Trap mapping [" + id + L"] updated",
                                               L"Trap mapping [" + id + L"] deleted"}));
}

TEST_F(ClientEventRequestTest, TrapConfigurationNeedsItsRight)
{
   auto user = userSession();
   for (uint16_t code : {CMD_CREATE_TRAP, CMD_MODIFY_TRAP, CMD_DELETE_TRAP, CMD_GET_ALL_TRAPS, CMD_GET_TRAP_MAPPING_LIST})
      EXPECT_EQ(request(*user, code, 0)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED) << code;
   auto records = user->audit();
   ASSERT_EQ(records.size(), 3u) << "the three edits are audited";
   EXPECT_EQ(records[0].text, L"Access denied on trap configuration update");
   EXPECT_FALSE(records[0].success);
   EXPECT_EQ(request(CMD_GET_TRAP_MAPPING_LIST, 0)->getFieldAsUInt32(VID_TRAP_MAPPING_COUNT), 0u);
}
