// A circuit: a data collection container filled by automatic binding, and the interfaces
// among its members that a script may read.
#include "ovcore-classes-circuit.h"

#include "ovcore-objects-script-read.h"
#include "ovcore-classes-circuit-script.h"

#include <ovsl-vm.h>

#include <vector>

Circuit::Circuit() : DataCollectionContainer(POLL_TYPE_AUTOBIND) {}

Circuit::Circuit(const wchar_t *circuitName) : DataCollectionContainer(circuitName, POLL_TYPE_AUTOBIND) {}

OVSL_Value *Circuit::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslCircuitClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *Circuit::getInterfacesForOVSL(OVSL_VM *vm) const
{
   std::vector<std::shared_ptr<NetObj>> interfaces;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      if (object->getObjectClass() == OBJECT_INTERFACE)
         interfaces.push_back(std::move(object));
   }
   return ReadableObjectsForOVSL(vm, interfaces);
}
