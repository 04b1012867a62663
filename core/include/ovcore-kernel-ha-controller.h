// The high-availability cluster controller, change journal and peer channel
// as the start-up and shutdown use them. Until the cluster is built a
// cluster node cannot start: the controller refuses with a logged error.
//
// Thread-safety: start-up and shutdown threads only.
#pragma once

#include "ovcore-kernel-ha-journal.h"

#include <cstdint>
#include <vector>

// Sequence number of the newest journal entry; below 0 when it cannot be read.
int64_t HAJournalComputeHead();
// What the standby runs on each batch of journal entries, in sequence order.
typedef void (*HAJournalBatchHandler)(const std::vector<HAJournalEntry> &batch);
// The standby applies journal batches from this watermark on through the handler.
void HAChannelSetSyncHandler(HAJournalBatchHandler handler, int64_t initialWatermark);
// The handler and watermark the start-up registered; null before.
HAJournalBatchHandler HAChannelGetSyncHandler();
int64_t HAChannelGetInitialWatermark();
// False, with the reason logged, stops the start-up.
bool HAStartController();
void HAStopController();
// Returns once no activation of this node is running.
void HAWaitForActivation();
void HAUpdateClusterObject();
// The peer channel asks for the cluster object to be updated; the poll
// manager takes the request (reading it clears it) at its next pass.
// Any thread.
void HAChannelRequestClusterObjectUpdate();
bool HAIsClusterObjectUpdateRequested();
