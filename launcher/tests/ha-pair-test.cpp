// Two real servers as a cluster on one PostgreSQL database (ha-pair.h): A is
// active with term 1 and B a connected standby; a kill -9 of A under a write
// load makes B active with term 2 and event 172, holding every object the
// database holds; a stopped A loses its lease to B and, fenced when it runs
// again, exits with 94 and comes back as the standby; a switchover asked
// with ovadm hands the active role to the ready peer. The lease runs on the
// fast timing unless ORVANE_TEST_HA_DEFAULT_TIMING=1 asks for the product's.
#include "ha-pair-fixture.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
const bool s_brokenPipesIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

HALeaseTimingSettings TestTiming()
{
   const char *timing = getenv("ORVANE_TEST_HA_DEFAULT_TIMING");
   return (timing != nullptr && timing[0] == '1') ? HA_DEFAULT_TIMING : HA_FAST_TIMING;
}

class HAPairTest : public HAPairFixture
{
 protected:
   HALeaseTimingSettings timing() const override { return TestTiming(); }

   void SetUp() override
   {
      HAPairFixture::SetUp();
      if (HasFatalFailure())
         return;
      std::string status = m_pair->b().console("ha status");
      EXPECT_NE(status.find("Role ............... : STANDBY"), std::string::npos) << status;
   }
};

TEST_F(HAPairTest, AKilledActiveNodeIsReplacedByTheStandbyWithEverySavedObject)
{
   m_folder.writeFile("load.ovsl", "for (i = 0; i < 5; i++) CreateContainer(FindObject(2), \"load \" .. Math::Random(0, 1000000000));\nreturn 0;\n");
   std::atomic<bool> loading{true};
   std::thread load([&] {
      for (int round = 0; loading && round < 200; round++)
         m_pair->ovadm({"-s", "load"});
   });
   bool loaded = WaitUntilTrue([&] { return m_pair->rows("SELECT id FROM object_containers").size() >= 20; }, 60);
   m_pair->a().signal(SIGKILL);
   loading = false;
   load.join();
   ASSERT_TRUE(loaded) << m_pair->a().log();

   ASSERT_TRUE(m_pair->b().logHolds("Server activation completed")) << m_pair->b().log();
   EXPECT_EQ(m_pair->leaseHolder(), "2|node-b");
   EXPECT_TRUE(m_pair->b().logHolds("Cluster lease acquired (term 2), activating server"));
   // One per activation: A's of term 1, then B's.
   EXPECT_TRUE(WaitUntilTrue([&] { return m_pair->rows("SELECT event_id FROM event_log WHERE event_code=172").size() == 2; }, 30))
       << m_pair->value("SELECT count(*) FROM event_log WHERE event_code=172");
   // What A saved is in B's memory, as a fresh load would have it.
   std::set<std::string> saved = m_pair->rows("SELECT object_id,name FROM object_properties");
   std::set<std::string> inMemory = HAPair::objectsInMemory(&m_pair->b());
   for (const std::string &object : saved)
      EXPECT_EQ(inMemory.count(object), 1u) << object << " is in the database but not in B's memory";
   EXPECT_EQ(m_pair->a().exits(), std::vector<int>{128 + SIGKILL});
   EXPECT_EQ(m_pair->b().stop(), 0);
}

TEST_F(HAPairTest, AStoppedActiveNodeLosesTheLeaseAndComesBackAsStandby)
{
   m_pair->a().signal(SIGSTOP);
   ASSERT_TRUE(m_pair->b().logHolds("Server activation completed")) << m_pair->b().log();
   EXPECT_EQ(m_pair->leaseHolder(), "2|node-b");
   m_pair->a().signal(SIGCONT);
   ASSERT_TRUE(m_pair->a().logHolds("Node fenced (")) << m_pair->a().log();
   ASSERT_TRUE(WaitUntilTrue([&] { return m_pair->a().starts() == 2; }, 60));
   EXPECT_EQ(m_pair->a().exits(), std::vector<int>{94});
   ASSERT_TRUE(m_pair->a().logHolds("Server is running in cluster standby mode", 2)) << m_pair->a().log();
   EXPECT_EQ(m_pair->leaseHolder(), "2|node-b");
   EXPECT_EQ(m_pair->a().stop(), 0);
   EXPECT_EQ(m_pair->b().stop(), 0);
}

TEST_F(HAPairTest, ASwitchoverHandsTheActiveRoleToTheReadyPeer)
{
   // B is ready once its first report of a consistent warm state arrived,
   // a heartbeat after it authenticated; until then A refuses and nothing
   // changes.
   RunResult switchover;
   ASSERT_TRUE(WaitUntilTrue(
       [&] {
          switchover = m_pair->ovadm({"-c", "ha switchover"});
          return switchover.output.find("Graceful switchover initiated; this node will restart into standby") != std::string::npos;
       },
       60))
       << switchover.output;
   EXPECT_EQ(switchover.exitCode, 0) << switchover.output;
   ASSERT_TRUE(m_pair->b().logHolds("Server activation completed")) << m_pair->b().log();
   EXPECT_EQ(m_pair->leaseHolder(), "2|node-b");
   ASSERT_TRUE(WaitUntilTrue([&] { return m_pair->a().starts() == 2; }, 60));
   EXPECT_EQ(m_pair->a().exits(), std::vector<int>{94});
   ASSERT_TRUE(m_pair->a().logHolds("Server is running in cluster standby mode", 2)) << m_pair->a().log();
   // The lease manager leaves INITIALIZING on its first pass.
   std::string status;
   EXPECT_TRUE(WaitUntilTrue(
       [&] {
          status = m_pair->a().console("ha status");
          return status.find("Role ............... : STANDBY") != std::string::npos;
       },
       30))
       << status;
   EXPECT_EQ(m_pair->a().stop(), 0);
   EXPECT_EQ(m_pair->b().stop(), 0);
}
} // namespace
