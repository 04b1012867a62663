// Real-time reads of one item: which items a feed may read, the feed limit
// of a session and the stop, against the test agent on 127.0.0.1; and the
// feed's read cycle with a reader and sender of the test's own.
#include "dc-read-fixture.h"

#include <ovcore-datacoll-collector.h>
#include <ovcore-dc-services-realtime-feeds.h>

#include <vector>

namespace
{
class RealTimeDciRequestTest : public DataReadRequestTest
{
 protected:
   void SetUp() override
   {
      DataReadRequestTest::SetUp();
      g_dataCollectorThreadPool = ThreadPoolCreate(L"DATACOLL", 1, 4);
   }
   void TearDown() override
   {
      for (uint32_t feedId : m_started)
         request(CMD_STOP_REAL_TIME_DCI_READ, 0, [feedId](OVCPMessage &m) { m.setField(VID_REQUEST_ID, feedId); });
      ThreadPoolDestroy(g_dataCollectorThreadPool);
      g_dataCollectorThreadPool = nullptr;
      DataReadRequestTest::TearDown();
   }

   // The result of a start request of that id; started feeds are stopped at the end.
   uint32_t start(uint32_t requestId, uint32_t objectId, uint32_t dciId)
   {
      session.clearSent();
      auto msg = new OVCPMessage(CMD_START_REAL_TIME_DCI_READ, requestId);
      msg->setField(VID_OBJECT_ID, objectId);
      msg->setField(VID_DCI_ID, dciId);
      msg->setField(VID_POLLING_INTERVAL, 60u);
      session.dispatch(msg);
      uint32_t rcc = static_cast<uint32_t>(session.onlyResult());
      if (rcc == RCC_SUCCESS)
         m_started.push_back(requestId);
      return rcc;
   }

 private:
   std::vector<uint32_t> m_started;
};

TEST_F(RealTimeDciRequestTest, FeedsAreLimitedPerSessionAndStopByTheirId)
{
   auto node = agentNode();
   uint32_t dciId = AddItem(node, L"Agent.Version", DCI_ORIGIN_AGENT)->getId();
   for (uint32_t requestId = 1; requestId <= RealTimeDciFeeds::MAX_FEEDS; requestId++)
      ASSERT_EQ(start(requestId, node->getId(), dciId), static_cast<uint32_t>(RCC_SUCCESS)) << "feed " << requestId;
   EXPECT_EQ(start(1, node->getId(), dciId), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "the id of a running feed";
   EXPECT_EQ(start(65, node->getId(), dciId), static_cast<uint32_t>(RCC_RESOURCE_NOT_AVAILABLE));

   auto stop = [this](uint32_t feedId)
   { return request(CMD_STOP_REAL_TIME_DCI_READ, 0, [feedId](OVCPMessage &m) { m.setField(VID_REQUEST_ID, feedId); })->getFieldAsUInt32(VID_RCC); };
   EXPECT_EQ(stop(64), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(stop(64), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "stopped already";
   EXPECT_EQ(start(65, node->getId(), dciId), static_cast<uint32_t>(RCC_SUCCESS)) << "room again";
}

TEST_F(RealTimeDciRequestTest, OnlySingleValuesReadOnDemandHaveFeeds)
{
   auto node = agentNode();
   uint32_t pushed = AddItem(node, L"Pushed", DCI_ORIGIN_PUSH)->getId();
   uint32_t table = AddTable(node, L"Table")->getId();
   EXPECT_EQ(start(1, node->getId(), pushed), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(start(2, node->getId(), table), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(start(3, node->getId(), 999999), static_cast<uint32_t>(RCC_INVALID_DCI_ID));
   EXPECT_EQ(start(4, 999999, pushed), static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
}

// The feed's cycle with scripted readings: what reaches the client and
// whether another cycle follows.
TEST(RealTimeDciFeedCycle, DeltaPrimesFirstAndVanishedItemEndsTheFeed)
{
   std::vector<RealTimeReading> script(3);
   script[0].delta = script[1].delta = true;
   script[0].value = L"10";
   script[1].value = L"15";
   script[2].rcc = RCC_INVALID_DCI_ID;
   script[2].ended = true;
   size_t next = 0;
   std::vector<std::pair<uint32_t, std::wstring>> sent;
   RealTimeDciFeed feed(
      77, 1, 2, 1, [&]() { return script[next++]; },
      [&](const OVCPMessage &msg)
      {
         EXPECT_EQ(msg.getId(), 77u);
         wchar_t value[64] = L"";
         msg.getFieldAsString(VID_VALUE, value, 64);
         sent.emplace_back(msg.getFieldAsUInt32(VID_RCC), value);
      },
      nullptr);
   EXPECT_EQ(feed.getIntervalMs(), 1000u);
   EXPECT_TRUE(feed.runCycle());
   EXPECT_TRUE(sent.empty()) << "the first delta reading only primes";
   EXPECT_TRUE(feed.runCycle());
   EXPECT_FALSE(feed.runCycle());
   EXPECT_TRUE(feed.isStopped());
   ASSERT_EQ(sent.size(), 2u);
   EXPECT_EQ(sent[0], std::make_pair(static_cast<uint32_t>(RCC_SUCCESS), std::wstring(L"15")));
   EXPECT_EQ(sent[1].first, static_cast<uint32_t>(RCC_INVALID_DCI_ID));
   EXPECT_FALSE(feed.runCycle()) << "a stopped feed reads no more";
   EXPECT_EQ(next, 3u);
}
} // namespace
