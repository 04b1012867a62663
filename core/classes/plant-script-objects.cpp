// What scripts see of chassis.
#include "ovcore-classes-chassis.h"
#include "ovcore-script-objects-plant.h"

#include <ovsl-vm.h>

OVSL_Value *Chassis::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslChassisClass, new std::shared_ptr<NetObj>(self()));
}
