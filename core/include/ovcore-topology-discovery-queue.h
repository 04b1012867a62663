// Addresses waiting for new-node processing, as agent registration and, once
// built, discovery queue them. Until new-node processing is built an
// address stays queued; each address of a zone is queued once.
//
// Thread-safety: any thread; one mutex guards the queue.
#pragma once

#include "ovcore-topology-discovery-records.h"

#include <ovinetaddr.h>

#include <cstdint>

// Takes the address over; one already queued for its zone is dropped.
void EnqueueDiscoveredAddress(DiscoveredAddress *address);
// Whether the address of the zone waits for new-node processing.
bool IsDiscoveredAddressQueued(int32_t zoneUIN, const InetAddress &address);
