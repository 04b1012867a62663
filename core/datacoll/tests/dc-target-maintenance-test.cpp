// Leaving maintenance queues a status poll of the target on the poller
// pool exactly when the restored state differs from the state it had; the
// target's interfaces keep their states through its maintenance.
#include "dc-test-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <atomic>

namespace
{
// Counts status polls instead of running them, so a test sees whether one was queued without any
// real polling.
class PolledNode : public Node
{
 public:
   PolledNode() : Node(L"serviced", Address(L"10.9.9.1"), 0) {}
   void statusPoll(PollerInfo *, ClientSession *, uint32_t) override { polls++; }
   // Writes the state directly, standing in for a change that happens between entering and leaving
   // maintenance.
   void setStateDuringMaintenance(uint32_t state) { m_state = state; }

   // Atomic because a pool thread increments it while the test thread reads it.
   std::atomic<int> polls{0};
};
} // namespace

TEST(TargetMaintenance, StatusPollOnlyWhenTheStateChanged)
{
   for (bool changed : {false, true})
   {
      SCOPED_TRACE(changed ? "state changed" : "state kept");
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // The pool has to exist before the node leaves maintenance, since that is where the poll is
      // queued.
      g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2);
      auto node = Insert(std::make_shared<PolledNode>());
      node->enterMaintenanceMode(0, nullptr);
      if (changed)
         node->setStateDuringMaintenance(0x1);
      node->leaveMaintenanceMode(0);
      // The count is read only after the pool is destroyed; the test relies on a queued poll
      // having run by then.
      ThreadPoolDestroy(g_pollerThreadPool);
      g_pollerThreadPool = nullptr;
      EXPECT_EQ(node->polls.load(), changed ? 1 : 0);
      // Each round needs an empty object store, as it inserts a new node with the same name and
      // address.
      ResetObjectStore();
   }
}

TEST(TargetMaintenance, TheTargetsInterfacesKeepTheirStatesUntilItEnds)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2);
   auto node = Insert(std::make_shared<PolledNode>());
   auto iface = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 0));
   // The link must exist before maintenance starts, because the node reaches its interfaces
   // through it. The interface keeps the saved state under the node's identifier, which both
   // checks pass.
   ASSERT_TRUE(NetObj::linkObjects(node, iface));
   node->enterMaintenanceMode(0, nullptr);
   EXPECT_TRUE(iface->hasSavedMaintenanceState(node->getId()));
   node->leaveMaintenanceMode(0);
   EXPECT_FALSE(iface->hasSavedMaintenanceState(node->getId()));
   ThreadPoolDestroy(g_pollerThreadPool);
   g_pollerThreadPool = nullptr;
   ResetObjectStore();
}
