// A cluster's aggregating item collected from the copies of it that its two
// member nodes hold: each function on their newest values, the copies that
// do not count (in error, disabled, bound to a resource another member
// owns), and no value at all when no copy counts; a table item's members'
// tables merged by instance.
#include "dc-test-fixture.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-datacoll-collector.h>
#include <ovcore-datacoll-table.h>

#include <ovtable.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An item whose cache holds its newest value, as loading sizes it.
class CachedItem : public DCItem
{
 public:
   CachedItem(uint32_t id, int dataType, const std::shared_ptr<DataCollectionOwner> &owner)
       : DCItem(id, L"System.Load", DCI_ORIGIN_INTERNAL, dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, owner)
   {
   }
   // Gives the tests access to the base class's cache sizing. addCopy calls it before the first
   // value is processed, so that the value has a place to stay and the cluster can read it back
   // later.
   void sizeCache() { updateCacheSizeInternal(); }
};

// Calls follow an order: addClusterItem first, because addCopy takes the item's id and data type
// from it, then addCopy for the members, then collect, whose output is left in buffer. A test may
// start again with another addClusterItem; the items and copies added before remain on their
// owners.
class ClusterAggregationTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
      for (const wchar_t *address : {L"10.8.0.1", L"10.8.0.2"})
      {
         auto member = Insert(std::make_shared<Node>(address, Address(address), 0));
         ASSERT_TRUE(NetObj::linkObjects(cluster, member));
         members.push_back(member);
      }
   }

   // Parent and child hold each other.
   void TearDown() override
   {
      // The links are cut before the base class tears down, since shared pointers that form a
      // cycle do not free each other.
      for (const std::shared_ptr<Node> &member : members)
         NetObj::unlinkObjects(cluster, member);
      DataCollectionTest::TearDown();
   }

   // Bits 4 to 6 of the flags choose the function.
   void addClusterItem(uint32_t function, int dataType = DCI_DATA_TYPE_INT32, uint32_t flags = DCObject::AGGREGATE_ON_CLUSTER)
   {
      clusterItem = new CachedItem(++m_lastId, dataType, cluster);
      // The function number moves up four bits and is joined to the other flags: function 2
      // becomes 0x20. Three bits hold 0 to 7, so 7 is the largest number a test can pass without
      // touching a neighbouring flag.
      clusterItem->setFlags(flags | (function << 4));
      ASSERT_TRUE(cluster->addDCObject(clusterItem, false, false));
      // Remembered so that the copies added next have the same data type as the cluster item.
      m_dataType = dataType;
   }

   // The member's copy of the cluster item, holding the value when one is given.
   CachedItem *addCopy(size_t member, const wchar_t *value, uint32_t flags = 0)
   {
      auto copy = new CachedItem(++m_lastId, m_dataType, members[member]);
      // The pair of cluster id and item id ties a copy to one cluster item. Copies from an earlier
      // addClusterItem carry another item id and stay out of the new item's result.
      copy->setTemplateId(cluster->getId(), clusterItem->getId());
      copy->setFlags(flags);
      copy->sizeCache();
      EXPECT_TRUE(members[member]->addDCObject(copy, false, false));
      bool updateStatus;
      // A null value leaves the copy enabled and free of errors but with nothing collected yet.
      if (value != nullptr)
      {
         EXPECT_EQ(copy->processNewValue(Timestamp::now(), value, &updateStatus, false), DCE_SUCCESS);
      }
      return copy;
   }

   DataCollectionError collect()
   {
      // The marker shows whether the collector wrote to the buffer: it survives a read that found
      // no value, while an unsupported function replaces it with an empty string.
      wcscpy(buffer, L"untouched");
      return CollectMetricValue(cluster.get(), clusterItem, buffer);
   }

   std::shared_ptr<Cluster> cluster;
   std::vector<std::shared_ptr<Node>> members;
   CachedItem *clusterItem = nullptr;
   wchar_t buffer[DCI_VALUE_BUFFER_SIZE];

 private:
   int m_dataType = DCI_DATA_TYPE_INT32;
   // Cluster items and copies draw from one counter, so their ids never coincide within a test;
   // the first is 501.
   uint32_t m_lastId = 500;
};
} // namespace

TEST_F(ClusterAggregationTest, EachFunctionAggregatesTheMembersNewestValues)
{
   struct Case
   {
      uint32_t function;
      int dataType;
      const wchar_t *values[2];
      DataCollectionError result;
      const wchar_t *text;
   };
   // Function 0 adds, 1 averages, 2 takes the smallest and 3 the largest. The integer average of
   // 10 and 21 is 31 / 2 = 15 with the fraction dropped, while the float average of 1 and 2 keeps
   // it as 1.5. Numbers 4 and 7 fit the flag bits but name no function.
   const Case cases[] = {
       {0, DCI_DATA_TYPE_INT32, {L"10", L"20"}, DCE_SUCCESS, L"30"},
       {1, DCI_DATA_TYPE_INT32, {L"10", L"21"}, DCE_SUCCESS, L"15"},
       {2, DCI_DATA_TYPE_INT32, {L"10", L"-20"}, DCE_SUCCESS, L"-20"},
       {3, DCI_DATA_TYPE_INT32, {L"10", L"20"}, DCE_SUCCESS, L"20"},
       {0, DCI_DATA_TYPE_FLOAT, {L"1.25", L"2"}, DCE_SUCCESS, L"3.25"},
       {1, DCI_DATA_TYPE_FLOAT, {L"1", L"2"}, DCE_SUCCESS, L"1.5"},
       {4, DCI_DATA_TYPE_INT32, {L"10", L"20"}, DCE_NOT_SUPPORTED, L""},
       {7, DCI_DATA_TYPE_INT32, {L"10", L"20"}, DCE_NOT_SUPPORTED, L""},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.function) + " " + std::to_string(c.dataType));
      addClusterItem(c.function, c.dataType);
      addCopy(0, c.values[0]);
      addCopy(1, c.values[1]);
      EXPECT_EQ(collect(), c.result);
      EXPECT_STREQ(buffer, c.text);
   }
}

TEST_F(ClusterAggregationTest, ACopyInErrorCountsOnlyWhenItMayBeAggregatedWithErrors)
{
   addClusterItem(0);
   addCopy(0, L"10");
   CachedItem *failing = addCopy(1, L"20");
   // The error does not discard the 20 already cached. It is left out of the first sum and returns
   // in the second, 10 + 20 = 30, without a new value being processed.
   failing->processNewError(DCE_COMM_ERROR, Timestamp::now());
   EXPECT_EQ(collect(), DCE_SUCCESS);
   EXPECT_STREQ(buffer, L"10");

   // The permission is set on the member's copy, not on the cluster item.
   failing->setFlags(DCObject::AGGREGATE_WITH_ERRORS);
   EXPECT_EQ(collect(), DCE_SUCCESS);
   EXPECT_STREQ(buffer, L"30");
}

TEST_F(ClusterAggregationTest, WithoutACopyThatCountsThereIsNoValue)
{
   addClusterItem(0);
   EXPECT_EQ(collect(), DCE_COLLECTION_ERROR);
   EXPECT_STREQ(buffer, L"untouched");

   // Two different reasons not to count: the first copy has no value, the second has 20 but is
   // disabled.
   addCopy(0, nullptr);
   addCopy(1, L"20")->setStatus(ITEM_STATUS_DISABLED, false, false);
   EXPECT_EQ(collect(), DCE_COLLECTION_ERROR);
   EXPECT_STREQ(buffer, L"untouched");
}

TEST_F(ClusterAggregationTest, ACopyBoundToAResourceCountsOnlyOnTheMemberOwningIt)
{
   // Resource 7 is owned by the second member. Both copies are bound to it, so the 10 held by the
   // first member is dropped and the sum is 20 instead of 30.
   cluster->addResource({7, L"vip", Address(L"10.8.0.100"), members[1]->getId()});
   addClusterItem(0);
   addCopy(0, L"10")->setResourceId(7);
   addCopy(1, L"20")->setResourceId(7);
   EXPECT_EQ(collect(), DCE_SUCCESS);
   EXPECT_STREQ(buffer, L"20");

   addClusterItem(0);
   addCopy(0, L"10");
   addCopy(1, L"20")->setResourceId(8);
   EXPECT_EQ(collect(), DCE_SUCCESS);
   EXPECT_STREQ(buffer, L"10") << "a resource the cluster does not have is on no member";
}

TEST_F(ClusterAggregationTest, AClusterItemThatDoesNotAggregateIsIgnored)
{
   addClusterItem(0, DCI_DATA_TYPE_INT32, 0);
   addCopy(0, L"10");
   EXPECT_EQ(collect(), DCE_IGNORE);
   EXPECT_STREQ(buffer, L"untouched");
}

// Rows of a known instance combine by each column's aggregation code; the
// running average over three members is their plain average; a row only
// one member has is copied.
TEST_F(ClusterAggregationTest, TableItemsMergeTheMembersLastTablesByInstance)
{
   // Three members are needed to tell a true average from repeated halving, which would agree for
   // two. Adding the node to members also lets TearDown unlink it.
   auto third = Insert(std::make_shared<Node>(L"10.8.0.3", Address(L"10.8.0.3"), 0));
   ASSERT_TRUE(NetObj::linkObjects(cluster, third));
   members.push_back(third);
   auto defineColumns = [](DCTable *item)
   {
      item->addColumn(DCTableColumn(L"name", DCI_DATA_TYPE_STRING | TCF_INSTANCE_COLUMN));
      item->addColumn(DCTableColumn(L"load", DCI_DATA_TYPE_FLOAT | (DCT_AGG_AVERAGE << TCF_AGGREGATE_SHIFT)));
      item->addColumn(DCTableColumn(L"count", DCI_DATA_TYPE_INT32 | (DCT_AGG_SUM << TCF_AGGREGATE_SHIFT)));
      item->addColumn(DCTableColumn(L"peak", DCI_DATA_TYPE_UINT64 | (DCT_AGG_MAX << TCF_AGGREGATE_SHIFT)));
   };
   auto clusterTable = new DCTable(900, L"Services", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_NONE, nullptr, cluster);
   clusterTable->setFlags(DCObject::AGGREGATE_ON_CLUSTER);
   defineColumns(clusterTable);
   ASSERT_TRUE(cluster->addDCObject(clusterTable, false, false));

   // A null first cell marks a row that the member does not have.
   const wchar_t *rows[3][2][4] = {{{L"web", L"1", L"2", L"5"}, {nullptr}},
                                   {{L"web", L"2", L"3", L"9"}, {L"db", L"7", L"1", L"1"}},
                                   {{L"web", L"4.5", L"4", L"7"}, {nullptr}}};
   for (size_t m = 0; m < 3; m++)
   {
      auto copy = new DCTable(901 + m, L"Services", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_NONE, nullptr, members[m]);
      copy->setTemplateId(cluster->getId(), clusterTable->getId());
      defineColumns(copy);
      ASSERT_TRUE(members[m]->addDCObject(copy, false, false));
      auto value = std::make_shared<Table>();
      for (const wchar_t *column : {L"name", L"load", L"count", L"peak"})
         value->addColumn(column);
      for (const auto &row : rows[m])
      {
         if (row[0] == nullptr)
            continue;
         value->addRow();
         for (int c = 0; c < 4; c++)
            value->set(c, row[c]);
      }
      // The table was built from bare column names, without types or an instance mark, so it
      // passes through the item's column definitions before it is stored.
      copy->updateResultColumns(value);
      bool updateStatus;
      ASSERT_EQ(copy->processNewValue(Timestamp::now(), value, &updateStatus, false), DCE_SUCCESS);
   }

   DataCollectionError rc;
   std::shared_ptr<Table> merged = CollectTableValue(cluster.get(), clusterTable, &rc);
   ASSERT_EQ(rc, DCE_SUCCESS);
   ASSERT_NE(merged, nullptr);
   ASSERT_EQ(merged->getNumRows(), 2);
   // (1 + 2 + 4.5) / 3 = 2.5; averaging pair by pair would give (1.5 + 4.5) / 2 = 3. The count
   // column adds 2 + 3 + 4 = 9, and the peak is the largest of 5, 9 and 7.
   EXPECT_DOUBLE_EQ(merged->getAsDouble(0, 1), 2.5);
   EXPECT_EQ(merged->getAsInt(0, 2), 9);
   EXPECT_EQ(merged->getAsUInt64(0, 3), 9u);
   // The second member alone has "db", so its row follows "web" with its own values.
   EXPECT_STREQ(merged->getAsString(1, 0), L"db");
   EXPECT_EQ(merged->getAsInt(1, 2), 1);
}
