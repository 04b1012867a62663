// Start-up of network discovery: local network information, the OUI database, excluded
// subnets and the discovery and beacon pollers, none of which is built yet.
#include "ovcore-topology.h"

void InitLocalNetInfo() {}

void LoadOUIDatabase() {}

void LoadTopologyExcludedSubnets() {}

bool IsAddressInTopologyExcludedSubnet(int32_t, const InetAddress &)
{
   return false;
}

void StartDiscoveryPoller() {}

void StartBeaconPoller() {}
