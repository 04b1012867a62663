#include "ovcore-topology.h"

void InitLocalNetInfo() {}

void LoadOUIDatabase() {}

void LoadTopologyExcludedSubnets() {}

void StartDiscoveryPoller() {}

void StartBeaconPoller() {}
