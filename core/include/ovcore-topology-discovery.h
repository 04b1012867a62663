// Active and passive discovery as the sources, the server's statistics and
// the console see them: admission of a reported address, the reset of the
// pipeline, the discovered-address backlog and the state of active
// discovery.
//
// Thread-safety: any thread; the discovery state is read under its mutex.
#pragma once

#include "ovcore-topology-discovery-records.h"

#include <ovinetaddr.h>

#include <cstdint>

class ServerConsole;

// Admits an address a source reported into the discovery pipeline, or logs
// why not: invalid (0.0.0.0 and link-local included), known to a node or
// cluster, already queued, or a known subnet's base or broadcast address.
// The pipeline, which lives with the nodes, installs the admission at
// start-up; until then a reported address is dropped.
void CheckPotentialNode(const InetAddress &address, int32_t zoneUIN, int source, uint32_t sourceNodeId);
using PotentialNodeAdmission = void (*)(const InetAddress &address, int32_t zoneUIN, int source, uint32_t sourceNodeId);
void SetPotentialNodeAdmission(PotentialNodeAdmission admission);

// Empties the discovery queues, re-reads the discovery type, the passive
// interval and whether traps and syslog feed discovery, and wakes the
// active discovery thread.
void ResetDiscoveryPoller();

// Stage-2 records plus the pool "DISCOVERY"'s waiting and delayed jobs.
uint32_t GetDiscoveryPollerQueueSize();
// Whether a cycle runs and, while one does, the state of each of its ranges
// (core/topology/active-discovery-progress.cpp).
void ShowActiveDiscoveryState(ServerConsole *console);
