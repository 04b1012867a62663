// Discovery and topology services used at start-up: local network
// information, the MAC vendor database, subnets excluded from topology and
// the discovery pollers. Until these are built they load and start nothing.
//
// Thread-safety: called on the start-up thread.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

void InitLocalNetInfo();
void LoadOUIDatabase();
void LoadTopologyExcludedSubnets();
// Whether the address lies in a subnet of the zone that is kept out of the
// topology; none is, as none is loaded.
bool IsAddressInTopologyExcludedSubnet(int32_t zoneUIN, const InetAddress &address);
// The discovered-address poller ("NodePoller", detached).
void StartDiscoveryPoller();
// The beacon host poller (detached).
void StartBeaconPoller();
