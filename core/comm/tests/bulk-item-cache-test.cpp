// The items of one bulk message: every item added stays found however many
// there are, and an item id is known under one target at a time.
#include "../bulk-item-cache.h"

#include <gtest/gtest.h>

namespace
{
BulkItem Named(const uuid &target, int type)
{
   return BulkItem{target, nullptr, nullptr, nullptr, type, DCI_ORIGIN_AGENT, AGENT_CACHE_ON};
}
} // namespace

TEST(BulkItemCacheTest, ItemsStayFoundAsTheTableGrowsAndAnIdHasOneTarget)
{
   BulkItemCache items;
   const uuid own;
   for (uint32_t id = 0; id < 300; id++)
      EXPECT_EQ(items.add(id * 64, Named(own, static_cast<int>(id)))->type, static_cast<int>(id));
   for (uint32_t id = 0; id < 300; id++)
   {
      const BulkItem *found = items.find(id * 64, own);
      ASSERT_NE(found, nullptr) << id;
      EXPECT_EQ(found->type, static_cast<int>(id));
   }
   EXPECT_EQ(items.find(1, own), nullptr);

   uuid other = uuid::generate();
   EXPECT_EQ(items.find(64, other), nullptr);
   items.add(64, Named(other, 1000));
   EXPECT_EQ(items.find(64, own), nullptr);
   ASSERT_NE(items.find(64, other), nullptr);
   EXPECT_EQ(items.find(64, other)->type, 1000);
   EXPECT_EQ(items.find(128, own)->type, 2);
}
