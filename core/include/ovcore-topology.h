// Discovery and topology services used at start-up: local network
// information, the MAC vendor database and subnets excluded from topology.
//
// Thread-safety: called on the start-up thread.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

void InitLocalNetInfo();
// The vendor files "oui.csv", "oui28.csv", "oui36.csv" and then their
// "custom-" overrides from the "oui" folder of the shared files; a missing
// custom file is no error. Called once, before any vendor lookup.
void LoadOUIDatabase();
// Reads address list 3 (ReloadTopologyExcludedSubnets does the same later);
// false when it cannot be read.
bool LoadTopologyExcludedSubnets();
// Whether the address lies in a subnet of the zone (or of every zone) that
// is kept out of the topology.
bool IsAddressInTopologyExcludedSubnet(int32_t zoneUIN, const InetAddress &address);
