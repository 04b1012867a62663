// Start-up of network discovery: local network information, the OUI database and the
// beacon poller, none of which is built yet.
#include "ovcore-topology.h"

void InitLocalNetInfo() {}

void LoadOUIDatabase() {}

void StartBeaconPoller() {}
