// The tree load's steps for racks, rooms and power domains; racks load
// ahead of the chassis, whose load binds them to their rack.
#include "ovcore-business-powerdomain.h"
#include "ovcore-business-rack.h"
#include "ovcore-business-room.h"
#include "ovcore-business.h"

#include "ovcore-objects-class-loaders.h"
#include "ovcore-objects-memory.h"

template <typename T> static std::shared_ptr<NetObj> CreatePlantObject()
{
   return MakeObject<T>();
}

void RegisterPlantObjectLoaders()
{
   RegisterObjectClassLoader({L"rack", L"racks", CreatePlantObject<Rack>, L"chassis"});
   RegisterObjectClassLoader({L"room", L"rooms", CreatePlantObject<Room>});
   RegisterObjectClassLoader({L"power domain", L"power_domains", CreatePlantObject<PowerDomain>});
}
