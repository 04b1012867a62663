// Object-valued script attributes, handed out under the script's read right.
#include "ovcore-objects-script-read.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovsl-vm.h>
#include <ovsrvflags.h>

OVSL_Value *ReadableObjectForOVSL(OVSL_VM *vm, const std::shared_ptr<NetObj> &object)
{
   if ((object == nullptr) || !vm->validateAccess(0, OBJECT_ACCESS_READ, object.get()))
      return vm->createValue();
   return object->createOVSLObject(vm);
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
