// Inside the cluster data feed: the batch layout both nodes share and the
// standby's decoding without the lease test, which the tests drive.
//
// Thread-safety: any thread.
#pragma once

#include <ovcore-kernel-ha.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class OVCPMessage;

// Values per CMD_HA_DCI_VALUES message, and full batches that may wait.
static const uint32_t HA_DATA_FEED_BATCH_SIZE = 1000;
static const size_t HA_DATA_FEED_QUEUE_LIMIT = 10;

// Counts each value of the batch as applied or discarded.
void HADataFeedApply(const OVCPMessage &message);
// The counters; "enabled" is left false.
void HADataFeedReadCounters(HADataFeedStatistics *statistics);
// Full batches waiting for the sender thread.
size_t HADataFeedQueuedBatches();
// The sender's take: the partial batch closed and queued beyond the limit,
// then the whole queue.
std::vector<std::unique_ptr<OVCPMessage>> HADataFeedTakeBatches();
