// The parent and child tests scripts make between two monitored objects.
#include "ovcore-script-objects-helpers.h"

#include "netobj-methods.h"

int ObjectRelationCheck(OVSL_Object *object, OVSL_Value *argument, OVSL_Value **result, bool (NObject::*test)(uint32_t) const)
{
   std::shared_ptr<NetObj> other;
   int error = MonitoredObjectArgument(argument, &other);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   *result = object->vm()->createValue((TargetOf(object).*test)(other->getId()));
   return OVSL_ERR_SUCCESS;
}
