// Network maps in the start-up tree load: the object model loads them
// through its registration hook, as it cannot see the map's header.
#include "ovcore-objects-class-loaders.h"
#include "ovcore-objects-memory.h"
#include "ovcore-topology-networkmap.h"

static std::shared_ptr<NetObj> CreateNetworkMap()
{
   return MakeObject<NetworkMap>();
}

void RegisterNetworkMapLoader()
{
   RegisterObjectClassLoader({L"network map", L"network_maps", CreateNetworkMap});
}
