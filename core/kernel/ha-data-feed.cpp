// The cluster data feed: the active node batches every collected value for
// the standby, whose value caches and last values are then warm when it
// takes over; the standby hands each value to the sink the start-up
// registered. A slow or absent peer costs the active node at most the
// bounded queue: whatever does not fit is dropped and counted, never
// retried.
#include "ha-channel-internal.h"
#include "ha-data-feed.h"
#include "ha-applier.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Offsets of a value's fields within its 10 ids.
enum
{
   FEED_OBJECT_ID = 0,
   FEED_DCI_ID = 1,
   FEED_TIMESTAMP = 2,
   FEED_RAW_VALUE = 3,
   FEED_VALUE = 4,
   FEED_FLAGS = 5,
   FEED_FIELDS_PER_VALUE = 10
};
static const int16_t FEED_FLAG_STORED = 1;
static const int16_t FEED_FLAG_ANOMALY = 2;
// Fields every value carries, whatever its texts.
static const size_t FEED_FIXED_FIELDS = 4;

static std::atomic<bool> s_feedActive{false};
static std::atomic<HADataFeedValueSink> s_feedSink{nullptr};
static std::atomic<uint64_t> s_feedSent{0};
static std::atomic<uint64_t> s_feedDropped{0};
static std::atomic<uint64_t> s_feedApplied{0};
static std::atomic<uint64_t> s_feedDiscarded{0};

// Under s_feedLock: the batch being filled and the full ones waiting.
static std::mutex s_feedLock;
static std::unique_ptr<OVCPMessage> s_feedBatch;
static uint32_t s_feedBatchCount = 0;
static uint32_t s_feedNextId = VID_LIST_BASE;
static std::vector<std::unique_ptr<OVCPMessage>> s_feedQueue;

void HADataFeedSetValueSink(HADataFeedValueSink sink)
{
   s_feedSink = sink;
}

// Under s_feedLock.
static std::unique_ptr<OVCPMessage> CloseFeedBatch()
{
   if (s_feedBatch != nullptr)
      s_feedBatch->setField(VID_NUM_ELEMENTS, s_feedBatchCount);
   s_feedBatchCount = 0;
   s_feedNextId = VID_LIST_BASE;
   return std::move(s_feedBatch);
}

void HAChannelQueueDataCollectionValue(uint32_t objectId, uint32_t dciId, int64_t timestamp, const wchar_t *rawValue, const wchar_t *value,
                                       bool stored, bool anomaly)
{
   if (!s_feedActive.load(std::memory_order_relaxed))
      return;
   std::lock_guard<std::mutex> guard(s_feedLock);
   if (s_feedBatch == nullptr)
      s_feedBatch = std::make_unique<OVCPMessage>(CMD_HA_DCI_VALUES, 0, 5);
   s_feedBatch->setField(s_feedNextId + FEED_OBJECT_ID, objectId);
   s_feedBatch->setField(s_feedNextId + FEED_DCI_ID, dciId);
   s_feedBatch->setField(s_feedNextId + FEED_TIMESTAMP, timestamp);
   if (rawValue != nullptr)
      s_feedBatch->setField(s_feedNextId + FEED_RAW_VALUE, rawValue);
   if (value != nullptr)
      s_feedBatch->setField(s_feedNextId + FEED_VALUE, value);
   s_feedBatch->setField(s_feedNextId + FEED_FLAGS,
                         static_cast<int16_t>((stored ? FEED_FLAG_STORED : 0) | (anomaly ? FEED_FLAG_ANOMALY : 0)));
   s_feedNextId += FEED_FIELDS_PER_VALUE;
   if (++s_feedBatchCount < HA_DATA_FEED_BATCH_SIZE)
      return;
   std::unique_ptr<OVCPMessage> full = CloseFeedBatch();
   if (s_feedQueue.size() >= HA_DATA_FEED_QUEUE_LIMIT)
      s_feedDropped += HA_DATA_FEED_BATCH_SIZE;
   else
      s_feedQueue.push_back(std::move(full));
}

std::vector<std::unique_ptr<OVCPMessage>> HADataFeedTakeBatches()
{
   std::vector<std::unique_ptr<OVCPMessage>> batches;
   std::lock_guard<std::mutex> guard(s_feedLock);
   std::unique_ptr<OVCPMessage> partial = CloseFeedBatch();
   if (partial != nullptr)
      s_feedQueue.push_back(std::move(partial));
   batches.swap(s_feedQueue);
   return batches;
}

void HADataFeedSenderPass(bool active, bool connected)
{
   s_feedActive = active;
   for (const std::unique_ptr<OVCPMessage> &batch : HADataFeedTakeBatches())
   {
      uint32_t count = batch->getFieldAsUInt32(VID_NUM_ELEMENTS);
      if (connected)
      {
         HAChannelSendToPeer(*batch);
         s_feedSent += count;
      }
      else
      {
         s_feedDropped += count;
      }
   }
}

void HADataFeedDiscardQueued()
{
   s_feedActive = false;
   std::lock_guard<std::mutex> guard(s_feedLock);
   CloseFeedBatch();
   s_feedQueue.clear();
}

size_t HADataFeedQueuedBatches()
{
   std::lock_guard<std::mutex> guard(s_feedLock);
   return s_feedQueue.size();
}

void HADataFeedApply(const OVCPMessage &message)
{
   HADataFeedValueSink sink = s_feedSink;
   // A count beyond what the fields can hold is cut, so a corrupt count
   // costs no more than the message itself.
   size_t count = std::min<size_t>(message.getFieldAsUInt32(VID_NUM_ELEMENTS), message.getFieldCount() / FEED_FIXED_FIELDS);
   uint32_t id = VID_LIST_BASE;
   for (size_t i = 0; i < count; i++, id += FEED_FIELDS_PER_VALUE)
   {
      wchar_t rawValue[256], value[256];
      message.getFieldAsString(id + FEED_RAW_VALUE, rawValue, 256);
      message.getFieldAsString(id + FEED_VALUE, value, 256);
      int16_t flags = message.getFieldAsInt16(id + FEED_FLAGS);
      bool applied = (sink != nullptr) && sink(message.getFieldAsUInt32(id + FEED_OBJECT_ID), message.getFieldAsUInt32(id + FEED_DCI_ID),
                                               message.getFieldAsInt64(id + FEED_TIMESTAMP), rawValue, value,
                                               (flags & FEED_FLAG_STORED) != 0, (flags & FEED_FLAG_ANOMALY) != 0);
      if (applied)
         s_feedApplied++;
      else
         s_feedDiscarded++;
   }
}

void HADataFeedReceive(const OVCPMessage &message)
{
   if (HAIsStandbyNode())
      HADataFeedApply(message);
}

void HADataFeedReadCounters(HADataFeedStatistics *statistics)
{
   *statistics = HADataFeedStatistics{};
   statistics->valuesSent = s_feedSent;
   statistics->valuesDropped = s_feedDropped;
   statistics->valuesApplied = s_feedApplied;
   statistics->valuesDiscarded = s_feedDiscarded;
}
