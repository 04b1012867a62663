// After a restart the threshold states come back from their rows; the scan
// then starts a repeat chain for each active threshold that repeats, timed
// from its last event, and names only the targets where it started some.
#include "writer-fixture.h"

#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-datacoll.h>

#include <ctime>

namespace
{
struct StoredThreshold
{
   uint32_t id;
   int32_t repeatInterval;
   bool active;
};

class RepeatScanTest : public testing::Test
{
 protected:
   void TearDown() override { ResetObjectStore(); }

   // A node whose item's thresholds are saved, then given the state the
   // previous run left in their rows: active ones had their last event
   // 100 seconds ago.
   std::shared_ptr<Node> addNode(const wchar_t *name, uint32_t itemId, std::initializer_list<StoredThreshold> thresholds)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(L"10.9.5.1"), 0));
      auto item = new DCItem(itemId, L"Load", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                             nullptr, node);
      for (const StoredThreshold &stored : thresholds)
      {
         auto threshold = new Threshold(item);
         threshold->setId(stored.id);
         threshold->setFunction(F_LAST, OP_GT, L"80");
         threshold->setRepeatInterval(stored.repeatInterval);
         item->addThreshold(threshold);
      }
      EXPECT_TRUE(node->addDCObject(item, false, false));
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(item->saveThresholdsToDB(hdb));
      DBConnectionPoolReleaseConnection(hdb);
      for (const StoredThreshold &stored : thresholds)
      {
         if (stored.active)
            ExecuteSQL((L"UPDATE thresholds SET current_state=1,last_event_timestamp=" + std::to_wstring(time(nullptr) - 100) +
                        L" WHERE threshold_id=" + std::to_wstring(stored.id))
                           .c_str());
      }
      return node;
   }

   static uint64_t Sequence(const Node &node, uint32_t itemId, uint32_t thresholdId)
   {
      auto item = std::static_pointer_cast<DCItem>(node.getDCObjectById(itemId, 0));
      return item->getThresholdCopy(thresholdId)->getRepeatSequence();
   }
};
} // namespace

TEST_F(RepeatScanTest, ActiveThresholdsThatRepeatResumeTheirChainsAfterARestart)
{
   WriterRun run(true, {});
   auto alpha = addNode(L"alpha", 800, {{11, 300, true}, {12, 0, true}, {13, 300, false}});
   auto beta = addNode(L"beta", 900, {{21, 300, false}});
   ASSERT_TRUE(ReloadThresholdStates());

   LogCapture log;
   ScheduleActiveThresholdRepeats();

   EXPECT_EQ(Sequence(*alpha, 800, 11), 1u);
   EXPECT_EQ(Sequence(*alpha, 800, 12), 0u);
   EXPECT_EQ(Sequence(*alpha, 800, 13), 0u);
   EXPECT_EQ(Sequence(*beta, 900, 21), 0u);
   EXPECT_TRUE(log.contains(L"Scanning for active thresholds with repeat interval"));
   EXPECT_EQ(log.count(L"threshold repeat events for"), 1u);
   EXPECT_TRUE(log.contains(L"Scheduled 1 threshold repeat events for alpha [" + std::to_wstring(alpha->getId()) + L"]"));
   EXPECT_TRUE(log.contains(L"Active threshold scan completed"));
   std::vector<std::wstring> chains = log.messagesStartingWith(L"D [dc.thresholds] Scheduling repeat");
   ASSERT_EQ(chains.size(), 1u);
   std::wstring delay = chains[0].substr(chains[0].rfind(L' ') + 1);
   EXPECT_TRUE(delay == L"200s" || delay == L"199s") << delay;
   ExecuteSQL(L"DELETE FROM thresholds");
}
