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
