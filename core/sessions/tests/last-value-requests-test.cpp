// Last values as clients read them: packed blocks of the entries the user
// may read, directly or through a dashboard that shows the item, and which
// objects each summary request serves.
#include "dc-read-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-template.h>
#include <ovcore-nodes-node.h>


namespace
{
// One value asked for: the object, its item, and the dashboard through which it is read. A
// contextId of 0 names no dashboard, so only the user's own right on the object counts.
struct Entry
{
   uint32_t objectId;
   uint32_t dciId;
   uint32_t contextId;
};

// Writes the count and then a block of ten field ids per entry, of which the first three are used.
// Entry 0 lies at VID_LIST_BASE + 0 to 2, entry 1 at VID_LIST_BASE + 10 to 12.
void FillEntries(OVCPMessage &msg, const std::vector<Entry> &entries)
{
   msg.setField(VID_NUM_ITEMS, static_cast<uint32_t>(entries.size()));
   uint32_t base = VID_LIST_BASE;
   for (const Entry &e : entries)
   {
      msg.setField(base, e.objectId);
      msg.setField(base + 1, e.dciId);
      msg.setField(base + 2, e.contextId);
      base += 10;
   }
}
} // namespace

class LastValueRequestTest : public DataReadRequestTest
{
 protected:
   // The base fixture comes first, as the node is inserted into what it sets up. Each item gets a
   // different value, so a reply that mixed up the two items would show.
   void SetUp() override
   {
      DataReadRequestTest::SetUp();
      node = Insert(std::make_shared<Node>(L"valued", Address(L"10.50.0.1"), 0));
      first = AddItem(node, L"First");
      second = AddItem(node, L"Second");
      Collect(node, first, L"one");
      Collect(node, second, L"two");
   }

   // The entries are captured by reference, which is enough because the message is filled before
   // request() returns its reply.
   std::shared_ptr<OVCPMessage> lastValues(RecordingClientSession &s, const std::vector<Entry> &entries)
   {
      return request(s, CMD_GET_LAST_VALUES_BY_DCI_ID, 0, [&](OVCPMessage &msg) { FillEntries(msg, entries); });
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<DCObject> first;
   std::shared_ptr<DCObject> second;
};

TEST_F(LastValueRequestTest, BlocksArePackedAndEntriesOfUnknownObjectsOrItemsLeaveNoGap)
{
   // The two middle entries name an unknown object and an unknown item. The known ones, sent at
   // positions 0 and 3, must come back as blocks 0 and 1 with a count of 2.
   auto reply = lastValues(session, {{node->getId(), first->getId(), 0}, {999999, first->getId(), 0}, {node->getId(), 999999, 0},
                                     {node->getId(), second->getId(), 0}});
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_ITEMS), 2u);
   EXPECT_EQ(BlockItemId(*reply, 0), first->getId());
   EXPECT_EQ(BlockValue(*reply, 0), L"one");
   EXPECT_EQ(BlockItemId(*reply, 1), second->getId());
   EXPECT_EQ(BlockValue(*reply, 1), L"two");
}

TEST_F(LastValueRequestTest, ACountAbove65536OrBelowZeroIsRefused)
{
   // The values lie just outside the accepted range on each side, -1 below 0 and 65537 above
   // 65536. No entries follow the count, so the refusal rests on the count alone.
   for (int32_t count : {-1, 65537})
   {
      auto reply = request(CMD_GET_LAST_VALUES_BY_DCI_ID, 0, [&](OVCPMessage &msg) { msg.setField(VID_NUM_ITEMS, count); });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_INVALID_ARGUMENT) << count;
   }
}

TEST_F(LastValueRequestTest, AUserWithoutReadRightSeesOnlyTheItemsADashboardHeMayReadShows)
{
   auto user = userSession();
   uint32_t userId = user->getUserId();
   auto dashboard = DashboardShowing(first->getId());
   // Delegated read is not a read right of its own: it lets the user read through a dashboard, and
   // only what that dashboard shows.
   node->setUserAccess(userId, OBJECT_ACCESS_DELEGATED_READ);
   // The first entry has all it needs. The second names the dashboard, but the item is not shown
   // there; the third is a shown item asked for without the dashboard. Hence one block, not three.
   std::vector<Entry> entries = {{node->getId(), first->getId(), dashboard->getId()},
                                 {node->getId(), second->getId(), dashboard->getId()},
                                 {node->getId(), first->getId(), 0}};

   dashboard->setUserAccess(userId, OBJECT_ACCESS_READ);
   auto reply = lastValues(*user, entries);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_ITEMS), 1u) << "only the shown item, only through the dashboard";
   EXPECT_EQ(BlockItemId(*reply, 0), first->getId());
   EXPECT_EQ(BlockValue(*reply, 0), L"one");

   dashboard->setUserAccess(userId, 0);
   EXPECT_EQ(lastValues(*user, entries)->getFieldAsUInt32(VID_NUM_ITEMS), 0u) << "a dashboard he may not read delegates nothing";
   // The dashboard right is given back before the node's is taken, so each of the two empty
   // replies is caused by one missing right.
   dashboard->setUserAccess(userId, OBJECT_ACCESS_READ);
   node->setUserAccess(userId, 0);
   EXPECT_EQ(lastValues(*user, entries)->getFieldAsUInt32(VID_NUM_ITEMS), 0u) << "nor without delegated read on the node";
}

TEST_F(LastValueRequestTest, TooltipValuesComeFromReadableTargetsOnly)
{
   auto user = userSession();
   // The hidden node has a collected value and, below, the tooltip flag. Only the missing read
   // right can keep it out of the reply.
   auto hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.50.0.2"), 0));
   auto hiddenItem = AddItem(hidden, L"Hidden");
   Collect(hidden, hiddenItem, L"secret");
   // The flag is added to those already set. `second` stays without it, so the single block also
   // shows that an unflagged item of a readable node is left out.
   first->setFlags(first->getFlags() | DCObject::SHOW_ON_OBJECT_TOOLTIP);
   hiddenItem->setFlags(hiddenItem->getFlags() | DCObject::SHOW_ON_OBJECT_TOOLTIP);
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto reply = request(*user, CMD_GET_TOOLTIP_LAST_VALUES, 0,
                        [&](OVCPMessage &msg)
                        {
                           // The unreadable node comes first and the unknown id last, so skipping
                           // one of them must neither end the list nor fail the request.
                           uint32_t ids[] = {hidden->getId(), node->getId(), 999999};
                           msg.setFieldFromInt32Array(VID_OBJECT_LIST, 3, ids);
                        });
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_ITEMS), 1u);
   EXPECT_EQ(BlockItemId(*reply, 0), first->getId());
}

TEST_F(LastValueRequestTest, EachRequestServesItsKindsOfObjects)
{
   auto tmpl = Insert(std::make_shared<Template>(L"template"));
   AddItem(tmpl, L"Templated");
   auto container = Insert(std::make_shared<Container>(L"container"));
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   auto map = Insert(std::make_shared<Dashboard>(L"no map"));
   // No right is given to this user on any object here, which is what the two rows that expect
   // RCC_ACCESS_DENIED rely on.
   auto user = userSession();

   auto withDci = [&](OVCPMessage &msg) { msg.setField(VID_DCI_ID, first->getId()); };
   // Each row gives a label, the session that asks, the request, its object, an optional filler
   // and the expected result. The refusals differ by cause: a wrong kind of object gives
   // RCC_INCOMPATIBLE_OPERATION, or RCC_INVALID_OBJECT_ID for the reconciliation status, and a
   // missing right gives RCC_ACCESS_DENIED.
   expectResults({
       {"summary of a template", &session, CMD_GET_DATA_COLLECTION_SUMMARY, tmpl->getId(),
        [](OVCPMessage &msg) { msg.setField(VID_INCLUDE_NOVALUE_OBJECTS, static_cast<uint16_t>(1)); }, RCC_SUCCESS},
       {"summary of a container", &session, CMD_GET_DATA_COLLECTION_SUMMARY, container->getId(), nullptr, RCC_INCOMPATIBLE_OPERATION},
       {"summary through a map without the tooltip flag", user.get(), CMD_GET_DATA_COLLECTION_SUMMARY, node->getId(),
        [&](OVCPMessage &msg) { msg.setField(VID_MAP_ID, map->getId()); }, RCC_ACCESS_DENIED},
       {"reconciliation status of an interface", &session, CMD_GET_RECONCILIATION_STATUS, iface->getId(), nullptr, RCC_INVALID_OBJECT_ID},
       {"reconciliation status of a node", &session, CMD_GET_RECONCILIATION_STATUS, node->getId(), nullptr, RCC_SUCCESS},
       {"threshold summary of a node", &session, CMD_GET_THRESHOLD_SUMMARY, node->getId(), nullptr, RCC_INCOMPATIBLE_OPERATION},
       {"last value of a template's item", &session, CMD_GET_LAST_VALUE, tmpl->getId(), withDci, RCC_INCOMPATIBLE_OPERATION},
       {"last value without read right", user.get(), CMD_GET_LAST_VALUE, node->getId(), withDci, RCC_ACCESS_DENIED},
       {"last value", &session, CMD_GET_LAST_VALUE, node->getId(), withDci, RCC_SUCCESS},
   });

   // The table compares result codes only, so the field that carries the status is checked with a
   // request of its own.
   auto status = request(CMD_GET_RECONCILIATION_STATUS, node->getId());
   EXPECT_TRUE(status->isFieldExist(VID_RECONCILIATION_STATE));
}

TEST_F(LastValueRequestTest, AThresholdSummaryOfAContainerWithoutReadableTargetsCarriesNoFields)
{
   auto user = userSession();
   auto container = Insert(std::make_shared<Container>(L"container"));
   auto inner = Insert(std::make_shared<Container>(L"inner"));
   // The user may read the outer container but has no right on the inner one, its only child, so
   // no readable target is left to summarise.
   NetObj::linkObjects(container, inner);
   container->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto reply = request(*user, CMD_GET_THRESHOLD_SUMMARY, container->getId());
   // A client must accept this reply as it is: completed, with no field at all, so success cannot
   // be told from VID_RCC here.
   EXPECT_EQ(reply->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(reply->getFieldCount(), 0u) << "not even a result code";
}
