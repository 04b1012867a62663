// The cluster data feed without a peer: which values the active node
// queues, when a batch is queued, dropped, sent or discarded, and the
// standby's decoding of the batches the active node built, through a sink
// that records what it got. The counters are process-wide, so each case
// reads what it changed.
#include "../ha-data-feed.h"
#include "../ha-channel-internal.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
HADataFeedStatistics Counters()
{
   HADataFeedStatistics statistics;
   HADataFeedReadCounters(&statistics);
   return statistics;
}

void QueueValues(uint32_t count)
{
   for (uint32_t i = 0; i < count; i++)
      HAChannelQueueDataCollectionValue(10, i, 1000 + i, L"raw", L"value", true, false);
}

struct FedValue
{
   uint32_t objectId, dciId;
   int64_t timestamp;
   std::wstring rawValue, value;
   bool stored, anomaly;
   bool operator==(const FedValue &other) const
   {
      return objectId == other.objectId && dciId == other.dciId && timestamp == other.timestamp && rawValue == other.rawValue &&
             value == other.value && stored == other.stored && anomaly == other.anomaly;
   }
};
std::vector<FedValue> s_fed;

// Takes values of object 1 only, as a standby that has no other object.
bool RecordValue(uint32_t objectId, uint32_t dciId, int64_t timestamp, const wchar_t *rawValue, const wchar_t *value, bool stored,
                 bool anomaly)
{
   if (objectId != 1)
      return false;
   s_fed.push_back({objectId, dciId, timestamp, rawValue, value, stored, anomaly});
   return true;
}

class HADataFeedTest : public testing::Test
{
 protected:
   void SetUp() override { HADataFeedDiscardQueued(); }
   void TearDown() override { HADataFeedDiscardQueued(); }
};
} // namespace

TEST_F(HADataFeedTest, AnInactiveFeedQueuesNothing)
{
   HADataFeedSenderPass(false, true);
   QueueValues(2500);
   HADataFeedStatistics before = Counters();
   HADataFeedSenderPass(true, true);
   EXPECT_EQ(Counters().valuesSent, before.valuesSent);
   EXPECT_EQ(Counters().valuesDropped, before.valuesDropped);
}

// The 1000th value closes its batch into the queue; with 10 batches waiting
// the next full one is dropped whole. The sender then takes the partial
// batch too, and counts everything as sent or, without a peer, dropped.
TEST_F(HADataFeedTest, FullBatchesQueueUpToTheLimitAndTheSenderCountsThem)
{
   for (bool connected : {true, false})
   {
      SCOPED_TRACE(connected ? "connected" : "no peer");
      HADataFeedSenderPass(true, connected);
      HADataFeedStatistics before = Counters();
      QueueValues(999);
      EXPECT_EQ(HADataFeedQueuedBatches(), 0u);
      QueueValues(1);
      EXPECT_EQ(HADataFeedQueuedBatches(), 1u);
      QueueValues(9000);
      EXPECT_EQ(HADataFeedQueuedBatches(), 10u);
      QueueValues(1000);
      EXPECT_EQ(HADataFeedQueuedBatches(), 10u);
      EXPECT_EQ(Counters().valuesDropped, before.valuesDropped + 1000);
      QueueValues(5);

      HADataFeedSenderPass(true, connected);
      HADataFeedStatistics after = Counters();
      EXPECT_EQ(after.valuesSent, before.valuesSent + (connected ? 10005 : 0));
      EXPECT_EQ(after.valuesDropped, before.valuesDropped + (connected ? 1000 : 11005));
      EXPECT_EQ(HADataFeedQueuedBatches(), 0u);
   }
}

TEST_F(HADataFeedTest, StoppingDiscardsQueuedValuesUncounted)
{
   HADataFeedSenderPass(true, true);
   QueueValues(1500);
   HADataFeedStatistics before = Counters();
   HADataFeedDiscardQueued();
   HADataFeedSenderPass(true, true);
   EXPECT_EQ(Counters().valuesSent, before.valuesSent);
   EXPECT_EQ(Counters().valuesDropped, before.valuesDropped);
}

// What the active node queues is what the standby decodes: every field,
// null texts as empty ones, both flags; a value the sink turns away counts
// as discarded.
TEST_F(HADataFeedTest, TheStandbyDecodesTheBatchesTheActiveNodeBuilt)
{
   HADataFeedSenderPass(true, true);
   HAChannelQueueDataCollectionValue(1, 5, 1700000000123, L"17", L"1.7", true, false);
   HAChannelQueueDataCollectionValue(2, 6, 1700000000124, L"x", L"y", true, true);
   HAChannelQueueDataCollectionValue(1, 7, 1700000000125, nullptr, nullptr, false, true);
   std::vector<std::unique_ptr<OVCPMessage>> batches = HADataFeedTakeBatches();
   ASSERT_EQ(batches.size(), 1u);
   EXPECT_EQ(batches[0]->getCode(), CMD_HA_DCI_VALUES);
   EXPECT_EQ(batches[0]->getFieldAsUInt32(VID_NUM_ELEMENTS), 3u);

   // Through the wire form, as the peer receives it.
   OVCP_MESSAGE *raw = batches[0]->serialize();
   std::unique_ptr<OVCPMessage> received(OVCPMessage::deserialize(raw, ntohl(raw->size)));
   MemFree(raw);
   ASSERT_NE(received, nullptr);

   s_fed.clear();
   HADataFeedSetValueSink(RecordValue);
   HADataFeedStatistics before = Counters();
   HADataFeedApply(*received);
   HADataFeedSetValueSink(nullptr);
   const std::vector<FedValue> expected = {{1, 5, 1700000000123, L"17", L"1.7", true, false}, {1, 7, 1700000000125, L"", L"", false, true}};
   EXPECT_TRUE(s_fed == expected);
   EXPECT_EQ(Counters().valuesApplied, before.valuesApplied + 2);
   EXPECT_EQ(Counters().valuesDiscarded, before.valuesDiscarded + 1);
}

// A count the fields cannot hold costs no more than the message.
TEST_F(HADataFeedTest, AnInflatedCountIsCutToTheFields)
{
   OVCPMessage batch(CMD_HA_DCI_VALUES, 0, 5);
   batch.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(0x7FFFFFFF));
   HADataFeedStatistics before = Counters();
   HADataFeedApply(batch);
   EXPECT_EQ(Counters().valuesDiscarded, before.valuesDiscarded);
}
