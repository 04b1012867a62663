// Active and passive discovery as the server's statistics and console see
// them: the discovered-address backlog and the state of active discovery.
// Until discovery is built only agent registration queues addresses
// (ovcore-topology-discovery-queue.h) and no active discovery cycle runs.
//
// Thread-safety: any thread; the discovery state is read under its mutex.
#pragma once

#include "ovcore-topology-discovery-records.h"

#include <ovinetaddr.h>

#include <cstdint>

class ServerConsole;

// Queues an address seen by a receiver as a possible new node; discovery
// is not built, so nothing is queued yet.
void CheckPotentialNode(const InetAddress &address, int32_t zoneUIN, int source, uint32_t sourceNodeId);

// Clears the discovery queue and re-reads the discovery settings; with no
// queue and no settings yet it has nothing to do.
void ResetDiscoveryPoller();

// Addresses waiting for discovery processing.
uint32_t GetDiscoveryPollerQueueSize();
// Whether a cycle runs and, while one does, the state of each of its ranges.
void ShowActiveDiscoveryState(ServerConsole *console);
