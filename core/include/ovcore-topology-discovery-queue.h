// Addresses waiting for new-node processing, as agent registration and, once
// built, discovery queue them. Until new-node processing is built an
// address stays queued; each address of a zone is queued once.
//
// Thread-safety: any thread; one mutex guards the queue.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

// Discovery sources of a queued address.
#define DA_SRC_AGENT_REGISTRATION 2

struct DiscoveredAddress
{
   InetAddress ipAddr;
   int32_t zoneUIN;
   int sourceType;
   uint16_t snmpPort;
   uint16_t agentPort;

   DiscoveredAddress(const InetAddress &address, int32_t zone, int source, uint16_t snmp, uint16_t agent)
       : ipAddr(address), zoneUIN(zone), sourceType(source), snmpPort(snmp), agentPort(agent)
   {
   }
};

// Takes the address over; one already queued for its zone is dropped.
void EnqueueDiscoveredAddress(DiscoveredAddress *address);
// Whether the address of the zone waits for new-node processing.
bool IsDiscoveredAddressQueued(int32_t zoneUIN, const InetAddress &address);
