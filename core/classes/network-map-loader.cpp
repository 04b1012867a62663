// Map groups and network maps in the start-up tree load: the object model
// loads them through its registration hook, as it cannot see their header.
// Groups share the containers' table, told apart by their class.
#include "ovcore-classes-networkmap.h"
#include "ovcore-objects-class-loaders.h"
#include "ovcore-objects-memory.h"

template <typename T> static std::shared_ptr<NetObj> CreateMapObject()
{
   return MakeObject<T>();
}

void RegisterNetworkMapLoader()
{
   RegisterObjectClassLoader({L"network map group", L"object_containers WHERE object_class=20", CreateMapObject<NetworkMapGroup>});
   RegisterObjectClassLoader({L"network map", L"network_maps", CreateMapObject<NetworkMap>});
}
