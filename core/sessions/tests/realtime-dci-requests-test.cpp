// Real-time reads of one item: which items a feed may read, the feed limit
// of a session and the stop, the values, errors and ends that reach the
// session registered for the feed's data, against the test agent on
// 127.0.0.1; and the feed's read cycle with a reader and sender of the
// test's own.
#include "dc-read-fixture.h"
#include "realtime-dci-read.h"
#include "wait-until.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-datacoll-collector.h>
#include <ovcore-datacoll-error.h>
#include <ovcore-dc-services-realtime-feeds.h>
#include <ovcore-objects-indexes.h>
#include <ovsrv-agent-errors.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class RealTimeDciRequestTest : public DataReadRequestTest
{
 protected:
   void SetUp() override
   {
      DataReadRequestTest::SetUp();
      // Feeds are started by the tests only after the pool exists and the session is registered;
      // TearDown undoes both.
      g_dataCollectorThreadPool = ThreadPoolCreate(L"DATACOLL", 1, 4);
      RegisterClientSession(&session);
   }
   // Feeds are stopped first, while the pool and the registered session still exist. m_started may
   // hold feeds that a test has stopped or that ended by themselves; the result of stopping them
   // again is ignored.
   void TearDown() override
   {
      for (uint32_t feedId : m_started)
         stopFeed(feedId);
      ThreadPoolDestroy(g_dataCollectorThreadPool);
      UnregisterClientSession(&session);
      g_dataCollectorThreadPool = nullptr;
      DataReadRequestTest::TearDown();
   }

   // The result of a start request of that id; started feeds are stopped at the end.
   uint32_t start(uint32_t requestId, uint32_t objectId, uint32_t dciId, uint32_t intervalSeconds = 60)
   {
      // The request id becomes the feed's id: its data messages carry it and stopFeed names it.
      uint32_t rcc = run(CMD_START_REAL_TIME_DCI_READ, requestId,
                         [&](OVCPMessage &m)
                         {
                            m.setField(VID_OBJECT_ID, objectId);
                            m.setField(VID_DCI_ID, dciId);
                            m.setField(VID_POLLING_INTERVAL, intervalSeconds);
                         });
      // Refused starts are not recorded, since they leave no feed to stop.
      if (rcc == RCC_SUCCESS)
         m_started.push_back(requestId);
      return rcc;
   }
   uint32_t stopFeed(uint32_t feedId)
   {
      // The stop request has an id of its own, 0; the feed to stop is named in VID_REQUEST_ID.
      return run(CMD_STOP_REAL_TIME_DCI_READ, 0, [feedId](OVCPMessage &m) { m.setField(VID_REQUEST_ID, feedId); });
   }
   // The result of one request, picked among the data messages of running feeds.
   uint32_t run(uint16_t code, uint32_t requestId, const std::function<void(OVCPMessage &)> &fill)
   {
      // Drops the data messages of all feeds too, so data() and waitForData() count only from the
      // latest request on.
      session.clearSent();
      auto msg = new OVCPMessage(code, requestId);
      fill(*msg);
      session.dispatch(msg);
      // A running feed can add messages beside the reply, in which case onlyResult() would return
      // -1; hence the search by message code.
      for (const auto &sent : session.sent())
      {
         if (sent->getCode() == CMD_REQUEST_COMPLETED)
            return sent->getFieldAsUInt32(VID_RCC);
      }
      // Reached when no reply was recorded by the time dispatch returned.
      return RCC_INTERNAL_ERROR;
   }

   // The feed's data messages so far, as result code and value text.
   std::vector<std::pair<uint32_t, std::wstring>> data(uint32_t feedId)
   {
      std::vector<std::pair<uint32_t, std::wstring>> messages;
      // sent() returns a copy taken under the session's lock, so feeds may go on adding messages
      // during the loop.
      for (const auto &sent : session.sent())
      {
         if ((sent->getCode() == CMD_REALTIME_DCI_DATA) && (sent->getId() == feedId))
            messages.emplace_back(sent->getFieldAsUInt32(VID_RCC), Text(*sent, VID_VALUE));
      }
      return messages;
   }
   bool waitForData(uint32_t feedId, size_t count)
   {
      return WaitUntil([&]() { return data(feedId).size() >= count; }, 15000);
   }
   // True when no further message of the feed arrives over a few intervals.
   bool staysQuiet(uint32_t feedId)
   {
      // Callers use feeds with a one-second interval, so 2500 ms leaves room for two more reads.
      // With the default interval of 60 seconds a running feed would look quiet as well.
      size_t seen = data(feedId).size();
      return !WaitUntil([&]() { return data(feedId).size() > seen; }, 2500);
   }

   // A numeric item the agent answers with a fixed value, or with a refusal.
   std::shared_ptr<DCObject> agentItem(const std::shared_ptr<Node> &node, const wchar_t *metric, int delta = DCM_ORIGINAL_VALUE)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), metric, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node);
      // Set before the item is added, so no feed can read it without its delta mode.
      item->setDeltaCalculation(delta);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      return node->getDCObjectById(item->getId(), 0);
   }

 private:
   std::vector<uint32_t> m_started;
};

TEST_F(RealTimeDciRequestTest, FeedsAreLimitedPerSessionAndStopByTheirId)
{
   auto node = agentNode();
   uint32_t dciId = AddItem(node, L"Agent.Version", DCI_ORIGIN_AGENT)->getId();
   // Fills the session with ids 1 to MAX_FEEDS. The literals 64 and 65 below stand for the last
   // feed and the first one too many, so they must follow the constant if it changes.
   for (uint32_t requestId = 1; requestId <= RealTimeDciFeeds::MAX_FEEDS; requestId++)
      ASSERT_EQ(start(requestId, node->getId(), dciId), static_cast<uint32_t>(RCC_SUCCESS)) << "feed " << requestId;
   // The session is full at this point, yet the answer is about the id: a repeated id is detected
   // before the limit is.
   EXPECT_EQ(start(1, node->getId(), dciId), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "the id of a running feed";
   EXPECT_EQ(start(65, node->getId(), dciId), static_cast<uint32_t>(RCC_RESOURCE_NOT_AVAILABLE));

   EXPECT_EQ(stopFeed(64), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(stopFeed(64), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "stopped already";
   // The start that was refused above now succeeds with the same arguments, as stopping feed 64
   // freed one place.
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
   // The item id belongs to a pushed item, but the unknown object decides the result, so the
   // object is looked up before the item's kind is judged.
   EXPECT_EQ(start(4, 999999, pushed), static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
}

TEST_F(RealTimeDciRequestTest, ValuesArriveAtTheIntervalAndADeltaStartsWithTheSecondRead)
{
   // The agent's answer never changes, so the plain feed repeats 100 and the simple delta is 100 -
   // 100 = 0.
   agent.config().options["value:Test.Counter"] = "100";
   auto node = agentNode();
   uint32_t plain = agentItem(node, L"Test.Counter")->getId();
   uint32_t delta = agentItem(node, L"Test.Counter", DCM_SIMPLE)->getId();
   ASSERT_EQ(start(11, node->getId(), plain, 1), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(start(12, node->getId(), delta, 1), static_cast<uint32_t>(RCC_SUCCESS));
   // Two messages are needed because data(11)[1] is read below. For the delta feed one message
   // already means two reads.
   ASSERT_TRUE(waitForData(11, 2));
   ASSERT_TRUE(waitForData(12, 1));
   EXPECT_EQ(data(11)[0], std::make_pair(static_cast<uint32_t>(RCC_SUCCESS), std::wstring(L"100")));
   EXPECT_EQ(data(11)[1], data(11)[0]);
   EXPECT_EQ(data(12)[0], std::make_pair(static_cast<uint32_t>(RCC_SUCCESS), std::wstring(L"0")))
      << "the first read only primes the delta, which the second completes";

   EXPECT_EQ(stopFeed(11), static_cast<uint32_t>(RCC_SUCCESS));
   // A message sent between the clearing in run() and the stop itself could still be in the list;
   // it is dropped before the quiet check. Feed 12 keeps running, but data() filters by feed id.
   session.clearSent();
   EXPECT_TRUE(staysQuiet(11)) << "nothing reaches the client after the stop";
}

TEST_F(RealTimeDciRequestTest, AMissingInstanceIsReportedAtEachReadAndTheFeedRunsOn)
{
   // The agent answers this metric with the given error number instead of a value.
   agent.config().options["metric:Test.Missing"] = std::to_string(ERR_NO_SUCH_INSTANCE);
   auto node = agentNode();
   uint32_t missing = agentItem(node, L"Test.Missing")->getId();
   ASSERT_EQ(start(21, node->getId(), missing, 1), static_cast<uint32_t>(RCC_SUCCESS));
   // The second message is the proof that an error did not end the feed.
   ASSERT_TRUE(waitForData(21, 2));
   for (const auto &message : data(21))
      EXPECT_EQ(message.first, static_cast<uint32_t>(RCC_NO_SUCH_INSTANCE));
}

TEST_F(RealTimeDciRequestTest, ADeletedItemOrObjectEndsTheFeedWithItsCode)
{
   agent.config().options["value:Test.Counter"] = "5";
   auto node = agentNode();
   uint32_t doomed = agentItem(node, L"Test.Counter")->getId();
   // A second item that outlives the deletion, so that feed 32 can end only because of its object.
   uint32_t kept = agentItem(node, L"Test.Counter")->getId();
   ASSERT_EQ(start(31, node->getId(), doomed, 1), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_TRUE(waitForData(31, 1));
   ASSERT_TRUE(node->deleteDCObject(doomed, true, 0));
   // Value messages come before the final one, so the wait looks at the last message and not at a
   // count.
   ASSERT_TRUE(WaitUntil([&]() { return !data(31).empty() && (data(31).back().first == RCC_INVALID_DCI_ID); }, 15000));
   EXPECT_TRUE(staysQuiet(31)) << "the feed ended";

   ASSERT_EQ(start(32, node->getId(), kept, 1), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_TRUE(waitForData(32, 1));
   // Takes the node out of the index only; the test's pointer keeps the object alive. The feed has
   // to notice that the id no longer resolves.
   g_idxObjectById.remove(node->getId());
   ASSERT_TRUE(WaitUntil([&]() { return !data(32).empty() && (data(32).back().first == RCC_INVALID_OBJECT_ID); }, 15000));
   EXPECT_TRUE(staysQuiet(32));
}

// The value buffer is read only after a read that wrote it: memcheck (the
// test "core-session-dc-read-unwritten-value") sees any earlier use.
TEST_F(RealTimeDciRequestTest, AReadThatWritesNoValueReportsOnlyItsCode)
{
   // The cluster has no members, so an aggregate over it has nothing to work from.
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   struct
   {
      const char *name;
      uint32_t flags;
      DataCollectionError expected;
   } cases[] = {
      {"an item the cluster ignores", 0, DCE_IGNORE},
      {"an aggregate without members' values", DCObject::AGGREGATE_ON_CLUSTER, DCE_COLLECTION_ERROR},
   };
   for (const auto &c : cases)
   {
      // The item is never added to the cluster; it is handed straight to the read, with no feed,
      // agent or thread pool in between.
      DCItem item(CreateUniqueId(IDG_ITEM), L"System.Load", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                  DCI_RETENTION_DEFAULT, nullptr, cluster);
      item.setFlags(c.flags);
      RealTimeReading reading = ReadRealTimeDciCopy(cluster.get(), &item);
      // The expected code goes through the same mapping to client codes, so the case table can
      // name collection errors.
      EXPECT_EQ(reading.rcc, ClientResultCodeOf(c.expected)) << c.name;
      EXPECT_TRUE(reading.value.empty()) << c.name;
   }
}

// The feed's cycle with scripted readings: what reaches the client and
// whether another cycle follows.
TEST(RealTimeDciFeedCycle, DeltaPrimesFirstAndVanishedItemEndsTheFeed)
{
   // One reading per cycle: a delta of 10 that only primes, a delta of 15 that is sent as it is,
   // then an error marked as ended. That makes two messages from three reads.
   std::vector<RealTimeReading> script(3);
   script[0].delta = script[1].delta = true;
   script[0].value = L"10";
   script[1].value = L"15";
   script[2].rcc = RCC_INVALID_DCI_ID;
   script[2].ended = true;
   // Counts the reads. The script has no fourth reading, so a read after the feed has ended would
   // run past it.
   size_t next = 0;
   std::vector<std::pair<uint32_t, std::wstring>> sent;
   // The reader and the sender are plain functions, so each runCycle() call does its work at once
   // and the test needs no waiting or session.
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
   // The last cycle still sends its error code before it returns false, the sign that no further
   // cycle follows.
   EXPECT_FALSE(feed.runCycle());
   EXPECT_TRUE(feed.isStopped());
   ASSERT_EQ(sent.size(), 2u);
   EXPECT_EQ(sent[0], std::make_pair(static_cast<uint32_t>(RCC_SUCCESS), std::wstring(L"15")));
   EXPECT_EQ(sent[1].first, static_cast<uint32_t>(RCC_INVALID_DCI_ID));
   EXPECT_FALSE(feed.runCycle()) << "a stopped feed reads no more";
   // Three reads for four calls of runCycle(): the last call returned without asking the reader.
   EXPECT_EQ(next, 3u);
}
} // namespace
