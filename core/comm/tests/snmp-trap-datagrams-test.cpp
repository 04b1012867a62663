// The bounded hand-off between the trap port's reader and its decoder: what
// passes the bound is dropped and counted, what fits flows in order, and a
// stop still delivers what was queued before it.
#include "../snmp-trap-datagrams.h"
#include "../snmp-trap-drops.h"

#include <ovcore-comm-traffic.h>

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<TrapDatagramBatch> Batch(int datagrams, uint8_t mark)
{
   auto batch = std::make_unique<TrapDatagramBatch>();
   for (int i = 0; i < datagrams; i++)
   {
      batch->datagrams.push_back({batch->bytes.size(), 100, {}});
      batch->bytes.insert(batch->bytes.end(), 100, mark);
   }
   return batch;
}
} // namespace

TEST(TrapDatagramHandOff, ABatchPastTheBoundIsDroppedAndCountedAndTheRestFlowsInOrder)
{
   size_t footprint = Batch(3, 0)->footprint();
   TrapDatagramHandOff handOff(2 * footprint);
   uint64_t droppedBefore = GetTrapsDroppedAtHandOff(), allBefore = GetDroppedSnmpTrapCount();

   EXPECT_TRUE(handOff.offer(Batch(3, 1)));
   EXPECT_TRUE(handOff.offer(Batch(3, 2)));
   EXPECT_FALSE(handOff.offer(Batch(3, 3)));
   EXPECT_EQ(GetTrapsDroppedAtHandOff() - droppedBefore, 3u);
   EXPECT_EQ(GetDroppedSnmpTrapCount() - allBefore, 3u) << "the server's total holds them";
   EXPECT_EQ(handOff.queuedDatagrams(), 6u);

   std::vector<std::unique_ptr<TrapDatagramBatch>> taken;
   ASSERT_TRUE(handOff.take(&taken));
   ASSERT_EQ(taken.size(), 2u);
   EXPECT_EQ(taken[0]->bytes[0], 1);
   EXPECT_EQ(taken[1]->bytes[0], 2);
   EXPECT_EQ(handOff.queuedDatagrams(), 0u);

   EXPECT_TRUE(handOff.offer(Batch(3, 4))) << "taking makes room again";
   handOff.stop();
   taken.clear();
   EXPECT_FALSE(handOff.take(&taken));
   ASSERT_EQ(taken.size(), 1u) << "what came before the stop is still delivered";
   EXPECT_EQ(taken[0]->bytes[0], 4);
   EXPECT_EQ(GetTrapsDroppedAtHandOff() - droppedBefore, 3u);
}
