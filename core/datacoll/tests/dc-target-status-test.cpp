// What a target's items add to it: the worst status its status items read
// (with the explanation, the items that do not count, clusters) and the
// overview and tooltip lists of the object message.
#include "dc-test-fixture.h"

#include <ovcore-classes-cluster.h>
#include <ovcp.h>

#include <thread>

namespace
{
// An item made with its flags, as loading or a client's definition makes
// one: the cache follows the flags.
class FlaggedItem : public CountingItem
{
 public:
   FlaggedItem(uint32_t id, const wchar_t *name, uint32_t flags, const std::shared_ptr<DataCollectionOwner> &owner)
       : CountingItem(id, name, DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_DEFAULT, nullptr, owner)
   {
      m_flags = flags;
      updateCacheSizeInternal();
   }

   // What a value's threshold check holds across the threshold state's
   // database write.
   LightRecursiveMutex &itemMutex() const { return m_mutex; }
};

class TargetStatusTest : public DataCollectionTest
{
 protected:
   // An item of the target's list that has already received its value.
   DCItem *addItem(const std::shared_ptr<DataCollectionTarget> &target, const wchar_t *name, uint32_t flags, const wchar_t *value)
   {
      auto item = new FlaggedItem(++m_lastId, name, flags, target);
      EXPECT_TRUE(target->addDCObject(item, false, false));
      bool updateStatus;
      if (value != nullptr)
      {
         EXPECT_EQ(item->processNewValue(Timestamp::now(), value, &updateStatus, false), DCE_SUCCESS);
      }
      return item;
   }

 private:
   uint32_t m_lastId = 300;
};
} // namespace

TEST_F(TargetStatusTest, TheWorstStatusOfTheStatusItemsCounts)
{
   StringBuffer explanation;
   explanation.append(L"kept");
   EXPECT_EQ(node->getAdditionalMostCriticalStatus(&explanation), STATUS_UNKNOWN);
   EXPECT_STREQ(explanation.cstr(), L"kept");

   const uint32_t status = DCObject::CALCULATE_NODE_STATUS;
   addItem(node, L"minor", status, L"2");
   addItem(node, L"major", status, L"3");
   addItem(node, L"not flagged", 0, L"4");
   addItem(node, L"out of range", status, L"7");
   addItem(node, L"disabled", status, L"4")->setStatus(ITEM_STATUS_DISABLED, false, true);
   addItem(node, L"prototype", status, L"4")->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   StringBuffer listed;
   EXPECT_EQ(node->getAdditionalMostCriticalStatus(&listed), STATUS_MAJOR);
   EXPECT_STREQ(listed.cstr(), L"DCI 301 \"minor\" = 2, DCI 302 \"major\" = 3");
   EXPECT_EQ(node->getAdditionalMostCriticalStatus(nullptr), STATUS_MAJOR);
}

// The walk reads the flags and the status of an item whose check is under
// way without waiting for it. Were it to wait, the check would end only at
// its safety pause, and releasedByWalk would be false.
TEST_F(TargetStatusTest, TheWalkPassesAnItemInTheMiddleOfItsCheck)
{
   addItem(node, L"major", DCObject::CALCULATE_NODE_STATUS, L"3");
   auto checking = static_cast<FlaggedItem *>(addItem(node, L"checking", 0, L"90"));
   addItem(node, L"minor", DCObject::CALCULATE_NODE_STATUS, L"2");
   Condition checkStarted(true), walked(true);
   bool releasedByWalk = false;
   std::thread check(
       [&]
       {
          checking->itemMutex().lock();
          checkStarted.set();
          releasedByWalk = walked.wait(60000);
          checking->itemMutex().unlock();
       });
   checkStarted.wait();
   EXPECT_EQ(node->getAdditionalMostCriticalStatus(nullptr), STATUS_MAJOR);
   walked.set();
   check.join();
   EXPECT_TRUE(releasedByWalk);
}

TEST_F(TargetStatusTest, OnClustersOnlyAggregatedItemsCount)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   addItem(cluster, L"member status", DCObject::CALCULATE_NODE_STATUS, nullptr);
   EXPECT_EQ(cluster->getAdditionalMostCriticalStatus(nullptr), STATUS_UNKNOWN);
   addItem(cluster, L"aggregated", DCObject::CALCULATE_NODE_STATUS | DCObject::AGGREGATE_ON_CLUSTER | DCObject::TRANSFORM_AGGREGATED, L"1");
   EXPECT_EQ(cluster->getAdditionalMostCriticalStatus(nullptr), STATUS_WARNING);
}

TEST_F(TargetStatusTest, OverviewAndTooltipListTheLastValuesOfActiveItems)
{
   addItem(node, L"both", DCObject::SHOW_IN_OBJECT_OVERVIEW | DCObject::SHOW_ON_OBJECT_TOOLTIP, L"42");
   addItem(node, L"tooltip only", DCObject::SHOW_ON_OBJECT_TOOLTIP, L"7");
   addItem(node, L"prototype", DCObject::SHOW_IN_OBJECT_OVERVIEW, L"1")->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   addItem(node, L"disabled", DCObject::SHOW_IN_OBJECT_OVERVIEW, L"1")->setStatus(ITEM_STATUS_DISABLED, false, true);
   IntegerArray<uint32_t> otherUser;
   otherUser.add(77);
   addItem(node, L"private", DCObject::SHOW_IN_OBJECT_OVERVIEW, L"1")->setAccessList(otherUser);

   OVCPMessage msg;
   node->fillMessageUnlockedEssential(&msg, 5);
   EXPECT_EQ(msg.getFieldAsInt32(501), 1);
   EXPECT_EQ(msg.getFieldAsInt32(542), 2);
   wchar_t text[64];
   EXPECT_STREQ(msg.getFieldAsString(0x72000000 + 2, text, 64), L"both");
   EXPECT_STREQ(msg.getFieldAsString(0x72000000 + 7, text, 64), L"42");
   EXPECT_EQ(msg.getFieldAsInt32(0x72000000), static_cast<int32_t>(node->getId()));
   EXPECT_EQ(msg.getFieldAsInt16(0x72000000 + 6), DCI_DATA_TYPE_INT32);
   EXPECT_STREQ(msg.getFieldAsString(0x73000000 + 2, text, 64), L"both");
   EXPECT_STREQ(msg.getFieldAsString(0x73000000 + 50 + 2, text, 64), L"tooltip only");
   EXPECT_STREQ(msg.getFieldAsString(0x73000000 + 50 + 7, text, 64), L"7");
   EXPECT_EQ(msg.getFieldAsInt16(0x73000000 + 50 + 22), 0);
}
