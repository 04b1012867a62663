// Object-valued script attributes, and lists of objects, handed out under the script's read right.
#include "ovcore-objects-script-read.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

OVSL_Value *ReadableObjectForOVSL(OVSL_VM *vm, const std::shared_ptr<NetObj> &object)
{
   if ((object == nullptr) || !vm->validateAccess(0, OBJECT_ACCESS_READ, object.get()))
      return vm->createValue();
   return object->createOVSLObject(vm);
}

OVSL_Value *ReadableObjectsForOVSL(OVSL_VM *vm, const std::vector<std::shared_ptr<NetObj>> &objects)
{
   auto array = new OVSL_Array(vm);
   for (const std::shared_ptr<NetObj> &object : objects)
   {
      if (vm->validateAccess(0, OBJECT_ACCESS_READ, object.get()))
         array->append(object->createOVSLObject(vm));
   }
   return vm->createValue(array);
}

OVSL_Value *ReadableObjectForOVSL(OVSL_VM *vm, uint32_t objectId)
{
   return ReadableObjectForOVSL(vm, (objectId != 0) ? FindObjectById(objectId) : nullptr);
}

OVSL_Value *ReadableObjectForOVSL(OVSL_VM *vm, uint32_t objectId, int objectClass)
{
   return ReadableObjectForOVSL(vm, (objectId != 0) ? FindObjectById(objectId, objectClass) : nullptr);
}

OVSL_Value *ReadableZoneForOVSL(OVSL_VM *vm, int32_t zoneUIN)
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return vm->createValue();
   return ReadableObjectForOVSL(vm, g_idxZoneByUIN.get(static_cast<uint64_t>(static_cast<uint32_t>(zoneUIN))));
}
