// The progress of active discovery, which does not run yet.
#include "ovcore-topology-active-discovery.h"

bool IsActiveDiscoveryRunning()
{
   return false;
}

String GetCurrentActiveDiscoveryRange()
{
   return String();
}
