// Start-up of network discovery: local network information and the OUI database,
// neither of which is built yet.
#include "ovcore-topology.h"

void InitLocalNetInfo() {}

void LoadOUIDatabase() {}
