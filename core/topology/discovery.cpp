// Start-up of network discovery: local network information and the OUI database (not built
// yet).
#include "ovcore-topology.h"

// Linux names its interfaces itself: there is no connection-name resolver to load.
void InitLocalNetInfo() {}

void LoadOUIDatabase() {}
