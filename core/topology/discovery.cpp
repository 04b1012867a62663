// Start-up of network discovery: local network information.
#include "ovcore-topology.h"

// Linux names its interfaces itself: there is no connection-name resolver to load.
void InitLocalNetInfo() {}
