// The configuration and instance discovery completion times across a
// restart of the object store, past 2038 and past 32 bits, stored in
// pollable_objects by the syncer and replaced in their one row by a later
// save. Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace
{
class PollTimesTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ClearStore(); }

   static void ClearStore()
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"dc_targets", L"pollable_objects"});
   }
};

const int64_t CONFIGURATION_TIME = INT64_C(5000000001); // after 2038
const int64_t INSTANCE_TIME = INT64_C(4294967297);      // beyond 32 bits

void SetCompletion(NetObj &object, int stateIndex, int64_t time)
{
   const_cast<PollState &>(object.getPollable()->getPollState(stateIndex)).setLastCompleted(time);
   object.setModified(CHANGE_POLL_DATA);
}

std::wstring StoredTime(const wchar_t *column, uint32_t id)
{
   return QueryValue((std::wstring(L"SELECT ") + column + L" FROM pollable_objects WHERE id=" + std::to_wstring(id)).c_str());
}
} // namespace

TEST_F(PollTimesTest, ARestartKeepsTheStoredPollTimes)
{
   ASSERT_TRUE(RestartObjectStore());
   auto node = Insert(std::make_shared<Node>(L"router", Address(L"10.9.0.1"), 0));
   uint32_t id = node->getId();
   SetCompletion(*node, 1, CONFIGURATION_TIME);
   SetCompletion(*node, 2, INSTANCE_TIME);
   SaveEverything();
   node.reset();
   EXPECT_EQ(StoredTime(L"config_poll_timestamp", id), std::to_wstring(CONFIGURATION_TIME));
   EXPECT_EQ(StoredTime(L"instance_poll_timestamp", id), std::to_wstring(INSTANCE_TIME));

   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<NetObj> loaded = FindObjectById(id, OBJECT_NODE);
   ASSERT_NE(loaded, nullptr);
   const Pollable *pollable = loaded->getPollable();
   EXPECT_EQ(pollable->getPollState(1).getLastCompleted(), CONFIGURATION_TIME);
   EXPECT_EQ(pollable->getPollState(2).getLastCompleted(), INSTANCE_TIME);
   EXPECT_EQ(pollable->getPollState(0).getLastCompleted(), 0) << "the status poll's time is not kept";
   EXPECT_FALSE(loaded->getPollable()->lockForConfigurationPoll()) << "completed in the future, so not due";

   SetCompletion(*loaded, 1, CONFIGURATION_TIME + 1);
   SaveEverything();
   EXPECT_EQ(CountRows(L"pollable_objects", L"id", id), 1);
   EXPECT_EQ(StoredTime(L"config_poll_timestamp", id), std::to_wstring(CONFIGURATION_TIME + 1));
}

// After a restart the polls that build on a configuration poll (routing
// table, topology, discovery, instance discovery) run without waiting for
// the next one, as long as the last one is younger than its interval.
TEST_F(PollTimesTest, ARecentConfigurationPollCountsAsPassedAfterARestart)
{
   struct Case
   {
      const char *name;
      int64_t age; // seconds before the restart; 0 for never polled
      bool passed;
   };
   const int64_t interval = static_cast<int64_t>(g_configurationPollingInterval);
   const Case cases[] = {
       {"never polled", 0, false},
       {"a minute ago", 60, true},
       {"longer ago than the interval", interval + 60, false},
   };
   for (const Case &c : cases)
   {
      ASSERT_TRUE(RestartObjectStore());
      auto node = Insert(std::make_shared<Node>(L"router", Address(L"10.9.0.1"), 0));
      uint32_t id = node->getId();
      SetCompletion(*node, 1, (c.age == 0) ? 0 : static_cast<int64_t>(time(nullptr)) - c.age);
      SaveEverything();
      node.reset();

      ASSERT_TRUE(RestartObjectStore());
      std::shared_ptr<NetObj> loaded = FindObjectById(id, OBJECT_NODE);
      ASSERT_NE(loaded, nullptr) << c.name;
      auto &restarted = static_cast<Node &>(*loaded);
      EXPECT_EQ((restarted.getRuntimeFlags() & NDF_CONFIGURATION_POLL_PASSED) != 0, c.passed) << c.name;
      EXPECT_EQ(restarted.lockForInstanceDiscoveryPoll(), c.passed) << c.name;
      ClearStore();
   }
}
