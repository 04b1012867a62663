// What scripts see of facilities, cooling zones and chassis.
#include "ovcore-classes-chassis-script.h"
#include "ovcore-classes-chassis.h"
#include "ovcore-classes-coolingzone.h"
#include "ovcore-classes-facility.h"
#include "ovcore-script-objects-plant.h"

#include <ovsl-vm.h>

OVSL_Value *Facility::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslFacilityClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *CoolingZone::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslCoolingZoneClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *Chassis::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslChassisClass, new std::shared_ptr<NetObj>(self()));
}
