// Finding the switch port a MAC address connects to; not built yet, so none is found.
#include "ovcore-topology-connection-point.h"

std::shared_ptr<NetObj> FindInterfaceConnectionPoint(const MacAddress &, int *type)
{
   *type = CP_TYPE_UNKNOWN;
   return nullptr;
}
