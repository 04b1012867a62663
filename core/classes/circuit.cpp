// A circuit: a data collection container filled by automatic binding, and the interfaces
// among its members as scripts see them.
#include "ovcore-classes-circuit.h"

#include "ovcore-script-objects-circuit.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

Circuit::Circuit() : DataCollectionContainer(POLL_TYPE_AUTOBIND) {}

Circuit::Circuit(const wchar_t *circuitName) : DataCollectionContainer(circuitName, POLL_TYPE_AUTOBIND) {}

OVSL_Value *Circuit::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslCircuitClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *Circuit::getInterfacesForOVSL(OVSL_VM *vm) const
{
   auto interfaces = new OVSL_Array(vm);
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto &object = static_cast<NetObj &>(*child);
      if (object.getObjectClass() == OBJECT_INTERFACE)
         interfaces->append(object.createOVSLObject(vm));
   }
   return vm->createValue(interfaces);
}
