// The standby's journal applier of a build without a peer channel: it
// never runs, and activation has no journal left to apply beyond what the
// warm state already holds.
#include "ha-channel-internal.h"

#include <ovcore-kernel-ha.h>

void HAApplierThread() {}

void HAApplierWake() {}

bool HAChannelFinalizeSync()
{
   return !HAIsWarmStateInconsistent();
}
