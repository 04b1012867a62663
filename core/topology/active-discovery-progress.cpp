#include "ovcore-topology-active-discovery.h"

bool IsActiveDiscoveryRunning()
{
   return false;
}

String GetCurrentActiveDiscoveryRange()
{
   return String();
}
