// The item model: status changes with their events and client notices,
// access lists, the deletion handshake with a busy item, forced poll
// requests, whether an item yields values, storage classes and copies.
#include "dc-test-fixture.h"

#include <ovcore-classes-template.h>

#include <ovstrlist.h>

namespace
{
class DCObjectTest : public DataCollectionTest
{
 protected:
   std::vector<PostedEvent> statusEvents() { return events.events(); }

   EventRecorder events;
   StatusSession session{0};
};
} // namespace

// Four calls make two events and three notices. The second call repeats the status and has no
// effect; the last one changes it with the event switched off, which still notifies the clients.
// The second argument asks for the event, the third says that a user made the change.
TEST_F(DCObjectTest, StatusChangesNotifyClientsAndPostTheirEvents)
{
   auto item = makeItem(L"Agent.Uptime", DCI_ORIGIN_AGENT);
   item->setStatus(ITEM_STATUS_NOT_SUPPORTED, true, false);
   item->setStatus(ITEM_STATUS_NOT_SUPPORTED, true, false);
   item->setStatus(ITEM_STATUS_DISABLED, true, true);
   item->setStatus(ITEM_STATUS_ACTIVE, false, true);

   std::vector<PostedEvent> posted = statusEvents();
   ASSERT_EQ(posted.size(), 2u);
   EXPECT_EQ(posted[0].code, 53u);
   EXPECT_EQ(posted[1].code, 54u);
   EXPECT_EQ(posted[0].sourceObjectId, node->getId());
   EXPECT_EQ(posted[0].dciId, item->getId());
   EXPECT_EQ(posted[0].parameterNames, (std::vector<String>{L"dciId", L"metric", L"description", L"originCode", L"origin"}));
   wchar_t dciId[16];
   swprintf(dciId, 16, L"0x%08X", item->getId());
   EXPECT_EQ(posted[0].parameterValues, (std::vector<String>{dciId, L"Agent.Uptime", L"Test item", L"1", L"Orvane Agent"}));

   ASSERT_EQ(session.notices.size(), 3u);
   EXPECT_EQ(session.notices[2].status, ITEM_STATUS_ACTIVE);
   EXPECT_EQ(session.notices[2].dciId, item->getId());
   EXPECT_EQ(item->getStatus(), ITEM_STATUS_ACTIVE);
}

TEST_F(DCObjectTest, AUsersDisablingWinsOverTheSystem)
{
   auto item = makeItem(L"Agent.Uptime");
   item->setStatus(ITEM_STATUS_DISABLED, true, true);
   // This flag, not the status alone, records that a user disabled the item. While it is set,
   // changes with a false third argument are ignored; the user's own activation clears it.
   EXPECT_NE(item->getStateFlags() & DCI_STATE_DISABLED_BY_USER, 0u);
   item->setStatus(ITEM_STATUS_ACTIVE, true, false);
   item->setStatus(ITEM_STATUS_NOT_SUPPORTED, true, false);
   EXPECT_EQ(item->getStatus(), ITEM_STATUS_DISABLED);
   item->setStatus(ITEM_STATUS_ACTIVE, true, true);
   EXPECT_EQ(item->getStatus(), ITEM_STATUS_ACTIVE);
   EXPECT_EQ(item->getStateFlags() & DCI_STATE_DISABLED_BY_USER, 0u);
}

TEST_F(DCObjectTest, StatusOfItemsWithoutEventSourceOwnerChangesWithoutEvent)
{
   auto onTemplate = std::make_shared<CountingItem>(499, L"t", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr,
                                                    Insert(std::make_shared<Template>(L"template")));
   onTemplate->setStatus(ITEM_STATUS_DISABLED, true, true);
   EXPECT_EQ(onTemplate->getStatus(), ITEM_STATUS_DISABLED);
   EXPECT_EQ(session.notices.size(), 1u);

   std::shared_ptr<CountingItem> gone;
   {
      auto owner = std::make_shared<Node>(L"short-lived", Address(L"10.7.0.2"), 0);
      // The item does not keep its owner alive, so the node is destroyed at the brace. The status
      // still changes, but without an owner there is neither notice nor event, and the notice
      // count stays at 1.
      gone = std::make_shared<CountingItem>(500, L"gone", DCI_ORIGIN_SNMP, DCI_SCHEDULE_DEFAULT, nullptr, owner);
   }
   gone->setStatus(ITEM_STATUS_DISABLED, true, true);
   EXPECT_EQ(gone->getStatus(), ITEM_STATUS_DISABLED);
   EXPECT_EQ(gone->getOwnerName(), L"(null)");
   EXPECT_EQ(session.notices.size(), 1u);
   EXPECT_TRUE(statusEvents().empty());

   // An undefined origin code does not stop the event. Only the text falls back, to "Unknown" in
   // the event and to "unknown" as the provider name.
   auto unknownOrigin = std::make_shared<CountingItem>(501, L"x", 42, DCI_SCHEDULE_DEFAULT, nullptr, node);
   unknownOrigin->setStatus(ITEM_STATUS_NOT_SUPPORTED, true, false);
   ASSERT_EQ(statusEvents().size(), 1u);
   EXPECT_EQ(statusEvents()[0].parameterValues[4], L"Unknown");
   EXPECT_EQ(DCObject::getDataProviderName(42), std::wstring(L"unknown"));
   EXPECT_EQ(DCObject::getDataProviderName(DCI_ORIGIN_TRAFFIC_OBSERVER), std::wstring(L"trafficobserver"));
}

TEST_F(DCObjectTest, AccessListEntriesAreUsersOrGroups)
{
   auto item = makeItem(L"Agent.Uptime");
   EXPECT_TRUE(item->hasAccess(7));
   IntegerArray<uint32_t> everybody;
   everybody.add(0x40000000);
   item->setAccessList(everybody);
   EXPECT_TRUE(item->hasAccess(7));
   IntegerArray<uint32_t> others;
   others.add(9);
   others.add(0x40000005);
   item->setAccessList(others);
   // User 0 passes without being listed, 9 is listed, and 7 is neither listed nor in the listed
   // group.
   struct Case
   {
      uint32_t userId;
      bool passes;
   } cases[] = {{0, true}, {9, true}, {7, false}};
   for (const Case &c : cases)
      EXPECT_EQ(item->hasAccess(c.userId), c.passes) << c.userId;

   // The node takes over a raw pointer, so it gets a clone while the shared_ptr keeps the
   // original. The clone carries the access list: user 7 cannot find it by id, and 9 finds it by a
   // name written in lower case.
   node->addDCObject(item->clone(), false, false);
   EXPECT_EQ(node->getDCObjectById(item->getId(), 7, true), nullptr);
   EXPECT_NE(node->getDCObjectByName(L"agent.uptime", 9), nullptr);
}

TEST_F(DCObjectTest, ABusyItemIsDeletedWhenItsCollectionEnds)
{
   auto idle = makeItem(L"idle");
   EXPECT_TRUE(idle->prepareForDeletion());
   EXPECT_EQ(idle->getStatus(), ITEM_STATUS_DISABLED);

   auto busy = makeItem(L"busy");
   // For an idle item prepareForDeletion() returns true and the caller may delete it. For a busy
   // one it returns false and leaves the deletion to clearBusyFlag(). The second clear must not
   // delete again, or the object would be destroyed twice.
   busy->setBusyFlag();
   EXPECT_FALSE(busy->prepareForDeletion());
   EXPECT_EQ(busy->deletions, 0);
   busy->clearBusyFlag();
   busy->clearBusyFlag();
   EXPECT_EQ(busy->deletions, 1);
   EXPECT_TRUE(statusEvents().empty());
}

TEST_F(DCObjectTest, AForcedPollRequestIsTakenOnce)
{
   auto item = makeItem(L"Agent.Uptime");
   EXPECT_EQ(item->processForcePoll(), -1);
   // Taking the request resets it to -1, which means none, so one request leads to one forced
   // poll.
   item->requestForcePoll(5);
   EXPECT_EQ(item->processForcePoll(), 5);
   EXPECT_EQ(item->processForcePoll(), -1);
}

TEST_F(DCObjectTest, ItemsOnClustersYieldValuesOnlyWhenAggregated)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"cluster", 0));
   auto onCluster = std::make_shared<CountingItem>(600, L"x", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, cluster);
   EXPECT_FALSE(onCluster->hasValue());
   onCluster->setFlags(DCObject::AGGREGATE_ON_CLUSTER);
   EXPECT_TRUE(onCluster->hasValue());
   // A discovery method outweighs the aggregation flag: the item yields no values although the
   // flag is still set.
   onCluster->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   EXPECT_FALSE(onCluster->hasValue());
   EXPECT_TRUE(makeItem(L"on node")->hasValue());

   auto bound = makeItem(L"bound");
   bound->setResourceId(77);
   EXPECT_FALSE(bound->matchClusterResource());
   onCluster->setResourceId(77);
   EXPECT_TRUE(onCluster->matchClusterResource());
}

TEST_F(DCObjectTest, StorageClassesFollowTheRetentionTime)
{
   // The upper limits are inclusive: 7 still falls in BELOW_7, and 8 is the first day count of
   // BELOW_30. Zero gives the default class, a negative time the shortest one, and everything
   // above 180 is OTHER.
   struct Case
   {
      int days;
      DCObjectStorageClass storageClass;
      const wchar_t *name;
   } cases[] = {
       {0, DCObjectStorageClass::DEFAULT, L"default"}, {-3, DCObjectStorageClass::BELOW_7, L"7"},
       {7, DCObjectStorageClass::BELOW_7, L"7"},       {8, DCObjectStorageClass::BELOW_30, L"30"},
       {30, DCObjectStorageClass::BELOW_30, L"30"},    {31, DCObjectStorageClass::BELOW_90, L"90"},
       {90, DCObjectStorageClass::BELOW_90, L"90"},    {91, DCObjectStorageClass::BELOW_180, L"180"},
       {180, DCObjectStorageClass::BELOW_180, L"180"}, {181, DCObjectStorageClass::OTHER, L"other"},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(DCObject::storageClassFromRetentionTime(c.days), c.storageClass) << c.days;
      EXPECT_STREQ(DCObject::getStorageClassName(c.storageClass), c.name);
   }

   auto item = makeItem(L"kept");
   // Under the default retention type the text has no effect. Under the custom type 45 lies
   // between 31 and 90, hence BELOW_90.
   item->setRetention(L"45");
   EXPECT_EQ(item->getStorageClass(), DCObjectStorageClass::DEFAULT);
   item->setRetentionType(DCI_RETENTION_CUSTOM);
   item->setRetention(L"45");
   EXPECT_EQ(item->getStorageClass(), DCObjectStorageClass::BELOW_90);
}

TEST_F(DCObjectTest, ACopyKeepsTheDefinitionButNotTheRunTimeState)
{
   auto item = makeItem(L"Agent.Uptime", DCI_ORIGIN_AGENT, DCI_SCHEDULE_CUSTOM, L"30");
   item->setSchedules(new StringList(L"*/5 * * * *", L"|"));
   // The poll time, the busy flag and the poll request belong to the running item. A copy that
   // inherited the busy flag could not be deleted at once, though no collection runs on it.
   item->setLastPollTime(123000);
   item->setBusyFlag();
   item->requestForcePoll(3);
   item->setTransformationScript(L"return $1 * 2;");

   std::unique_ptr<DCObject> copy(item->clone());
   EXPECT_EQ(copy->getId(), item->getId());
   EXPECT_EQ(copy->getGuid().toString(), item->getGuid().toString());
   EXPECT_EQ(copy->getPollingInterval(), 30);
   EXPECT_EQ(copy->getSchedules().size(), 1);
   // Both items share one compiled program. The next check rules out that they are equal merely
   // because both are null.
   EXPECT_EQ(copy->getCompiledTransformationScript(), item->getCompiledTransformationScript());
   EXPECT_NE(copy->getCompiledTransformationScript(), nullptr);
   EXPECT_EQ(copy->getLastPollTime(), 0);
   EXPECT_FALSE(copy->isBusy());
   EXPECT_EQ(copy->processForcePoll(), -1);
   EXPECT_EQ(copy->getType(), DCO_TYPE_ITEM);
}
