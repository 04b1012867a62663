// What the peer channel, the standby's journal applier and the data feed ask
// of one another inside the kernel. The channel owns the threads and the
// sessions; the applier runs on the thread the channel starts for it; the
// feed fills batches on the collectors' threads and the channel's sender
// thread drains them.
//
// Thread-safety: every function may be called from any thread.
#pragma once

#include <cstdint>

class OVCPMessage;

// Set by HAChannelStop before it wakes the applier and joins its threads.
bool HAChannelIsStopping();
// The highest journal sequence number the active peer announced; only grows.
int64_t HAChannelGetPeerJournalHead();

// Sends the applied watermark and the warm-state flag to the peer: after
// every batch the applier applied, when it starts, and to a peer that has
// just authenticated, so the active node never waits for the next batch to
// learn how far this standby got.
void HAChannelReportAppliedWatermark();

// The applier thread's body; leaves when the channel stops or activation
// finalizes the journal synchronization.
void HAApplierThread();
// A journal update from the peer, or the channel stopping.
void HAApplierWake();

// One pass of the sender thread: the feed becomes active or inactive, the
// partial batch is closed, and every queued batch is sent to the peer
// (connected) or dropped, each counted.
void HADataFeedSenderPass(bool active, bool connected);
// The channel stops: the partial batch and the queue go, uncounted.
void HADataFeedDiscardQueued();
// A batch of collected values from the active peer.
void HADataFeedReceive(const OVCPMessage &message);
