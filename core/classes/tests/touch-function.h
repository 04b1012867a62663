// The script function touch(object) of the tests of filter and condition
// scripts: it sets the object's comments to "touched", as the script
// bindings' write methods change objects, only when the VM's security
// context grants modify (0x2), and returns whether it was allowed.
#pragma once

#include <ovcore-script-objects-netobj.h>
#include <ovsl-vm.h>

#include <memory>

inline int F_touch(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   const std::shared_ptr<NetObj> &object = OVSL_NetObjClass::objectOf(argv[0]->getValueAsObject());
   bool allowed = vm->validateAccess(0, 0x2, object.get());
   if (allowed)
      object->setComments(L"touched");
   *result = vm->createValue(allowed);
   return 0;
}
