// The discovery pipeline's queues: the set of queued addresses, which holds
// an address's key from admission until stage 1 or stage 2 is done with it,
// and the stage-2 queue that the discovered-address poller reads. The
// stages themselves run above topology (ovcore-nodes-discovery-pipeline.h)
// and register their stage-1 job here when the poller starts.
//
// The set has a fixed bound (DISCOVERY_QUEUE_LIMIT), and every record on
// the stage-2 queue keeps its key in the set, so a flood of reports cannot
// grow either without limit: an address over the bound is dropped, logged
// and counted.
//
// Thread-safety: any thread; the set has its own mutex, held for one set
// operation at a time, and the stage-2 queue is thread-safe.
#pragma once

#include "ovcore-topology-discovery-records.h"

#include <ovinetaddr.h>

#include <cstdint>

// Keys the set of queued addresses holds at most.
constexpr uint32_t DISCOVERY_QUEUE_LIMIT = 16384;

// Stage 1 of one record, run as a job of the pool "DISCOVERY"; it owns the record.
using DiscoveryStage1Job = void (*)(DiscoveredAddress *record);
// Null stops handing records to stage 1: they are then dropped at once.
void SetDiscoveryStage1Job(DiscoveryStage1Job job);

// Takes the record over: its key goes into the set and its stage 1 to the
// pool "DISCOVERY". Without a running pipeline, with its key already in
// the set (one stage 1 per key), or over the bound, the record is dropped.
void EnqueueDiscoveredAddress(DiscoveredAddress *address);
// Whether the zone's address, mask length included, is in the set.
bool IsDiscoveredAddressQueued(int32_t zoneUIN, const InetAddress &address);
// Whether the record's own key is still in the set; a reset removes it.
bool IsDiscoveredAddressQueued(const DiscoveredAddress &record);
// The record's stage 1 or stage 2 is done with it: its key leaves the set.
void ReleaseDiscoveredAddress(const DiscoveredAddress &record);
// Addresses dropped because the set was full, since the server started.
uint64_t GetDroppedDiscoveredAddressCount();

// The stage-2 queue: stage 1 puts a record there; the poller takes the
// next one, waiting as long as needed, and null is the stop marker.
void PutDiscoveredAddressForStage2(DiscoveredAddress *record);
DiscoveredAddress *TakeDiscoveredAddressForStage2();
// Empties the stage-2 queue (deleting its records) and the set.
void ClearDiscoveryQueues();
// Empties both, then puts the stop marker into the stage-2 queue.
void StopDiscoveryQueues();
