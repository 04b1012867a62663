// The active node's side of the cluster data feed. No server pair runs in
// this build, so there is never a standby to feed.
#include "ha-channel-internal.h"

#include <ovcore-kernel-ha.h>

void HAChannelQueueDataCollectionValue(uint32_t, uint32_t, int64_t, const wchar_t *, const wchar_t *, bool, bool) {}

void HADataFeedSenderPass(bool, bool) {}

void HADataFeedDiscardQueued() {}

void HADataFeedReceive(const OVCPMessage &) {}
