// The high-availability cluster controller, change journal and peer channel
// as the start-up and shutdown use them. The controller binds the node to
// the cluster of its database, runs the lease and the peer channel, turns a
// promotion into the activation of the server and a fence into an exit with
// HA_EXIT_CODE_RESTART_STANDBY, and hands the lease over at shutdown.
//
// Thread-safety: start-up and shutdown threads, except where said.
#pragma once

#include "ovcore-kernel-ha-journal.h"

#include <cstdint>
#include <functional>
#include <vector>

struct db_handle_t;

// Sequence number of the newest journal entry; below 0 when it cannot be read.
int64_t HAJournalComputeHead();
// What the standby runs on each batch of journal entries, in sequence order.
typedef void (*HAJournalBatchHandler)(const std::vector<HAJournalEntry> &batch);
// The standby applies journal batches from this watermark on through the handler.
void HAChannelSetSyncHandler(HAJournalBatchHandler handler, int64_t initialWatermark);
// The handler and watermark the start-up registered; null before.
HAJournalBatchHandler HAChannelGetSyncHandler();
int64_t HAChannelGetInitialWatermark();

// What activating a standby needs of the layers above the kernel. The
// server registers it before HAStartController; the activation thread calls
// it in the order of its steps.
struct HAControllerServices
{
   // A new connection with the configuration file's database settings.
   std::function<db_handle_t *()> connectToDatabase;
   int32_t requiredSchemaMajor = 0;
   int32_t requiredSchemaMinor = 0;
   // Library scripts, persistent storage and well-known ports.
   std::function<void()> reloadServerCaches;
   // Counters of records outside the ID table (certificate action log).
   std::function<void()> raiseRecordCounters;
   std::function<bool()> reloadThresholdStates;
   std::function<void()> reloadObservationPointHosts;
   std::function<bool()> activateServer;
   // Posts that this node is active now.
   std::function<void(int64_t term)> announceActivation;
};
void HASetControllerServices(const HAControllerServices &services);

// False, with the reason logged, stops the start-up.
bool HAStartController();
// Hands the lease over when this node is active, then stops the channel
// and the lease manager.
void HAStopController();
// Returns once no activation of this node is running; a promotion after it
// is ignored. Any thread.
void HAWaitForActivation();
// Runs "OnDemoteCommand" once per process, whoever asks first. Any thread.
void HARunDemoteHook();
// Tells the peer, then gives the lease back through the lease manager,
// which stops this node's writers first; waits up to 5 s for it.
void HAReleaseLease();
// The peer channel asks for the cluster object to be updated; the poll
// manager takes the request (reading it clears it) at its next pass.
// Any thread.
void HAChannelRequestClusterObjectUpdate();
bool HAIsClusterObjectUpdateRequested();
