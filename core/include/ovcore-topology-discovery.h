// Active and passive discovery as the server's statistics and console see
// them: the discovered-address backlog and the state of active discovery.
// Until discovery is built nothing is queued and no active discovery cycle
// runs.
//
// Thread-safety: any thread; the discovery state is read under its mutex.
#pragma once

#include <cstdint>

class ServerConsole;

// Addresses waiting for discovery processing.
uint32_t GetDiscoveryPollerQueueSize();
// Whether a cycle runs and, while one does, the state of each of its ranges.
void ShowActiveDiscoveryState(ServerConsole *console);
