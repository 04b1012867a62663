// The standby's sink of the cluster data feed on a tree of this process: a
// fed value reaches the node's single-value DCI; a table DCI, a DCI the
// node does not hold, an object that holds no DCIs and an unknown object
// turn the value away and change nothing.
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-classes-zone.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-nodes-node.h>
#include <ovcore-server-ha-sync.h>

TEST(HADataFeedSinkTest, AFedValueReachesOnlyASingleValueItemOfAKnownTarget)
{
   std::shared_ptr<Node> node = Insert(std::make_shared<Node>(L"fed", Address(L"10.9.8.1"), 0));
   std::shared_ptr<Zone> zone = Insert(std::make_shared<Zone>(4711, L"plain"));
   auto *item = new DCItem(900, L"Metric", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                           nullptr, node, L"Fed metric");
   node->addDCObject(item, false, false);
   node->addDCObject(
       new DCTable(901, L"Table", DCI_ORIGIN_PUSH, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node, L"Fed table"),
       false, false);
   const int64_t at = 4102444800000;

   struct Case
   {
      const char *name;
      uint32_t objectId, dciId;
   };
   const Case refused[] = {{"a table", node->getId(), 901},
                           {"a DCI the node does not hold", node->getId(), 902},
                           {"an object without DCIs", zone->getId(), 900},
                           {"an unknown object", 987654, 900}};
   for (const Case &c : refused)
   {
      SCOPED_TRACE(c.name);
      EXPECT_FALSE(HAFeedValueToItem(c.objectId, c.dciId, at, L"1", L"1", false, false));
   }
   EXPECT_NE(item->getPrevValueTimestamp(), at);

   EXPECT_TRUE(HAFeedValueToItem(node->getId(), 900, at, L"42", L"42", false, true));
   EXPECT_EQ(item->getPrevValueTimestamp(), at);
   ResetObjectStore();
}
